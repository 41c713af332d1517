#include "files/ReplayFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "lib/FileIo.h"
#include "lib/StrToInt.h"
#include "lib/TextLines.h"
#include "world/World.h"

namespace xelto {

namespace {

constexpr std::string_view kMagic = "XELTO-REPLAY ";

std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Whole numbers separated by single spaces, exactly `n` of them.
template <typename T, size_t N>
bool ParseNumbers(std::string_view value, std::array<T, N>& v) {
  for (size_t i = 0; i < N; ++i) {
    const size_t sp = value.find(' ');
    if ((sp == std::string_view::npos) != (i + 1 == N)) return false;
    if (!ParseWhole(value.substr(0, sp), v[i])) return false;
    value = sp == std::string_view::npos ? std::string_view{} : value.substr(sp + 1);
  }
  return true;
}

// "START LIVES WEAPON VOLLEYS SHOTS REWINDS LOADS", each within what practice may choose.
bool ParsePractice(std::string_view value, ReplayPractice& p) {
  std::array<int64_t, 7> v{};
  if (!ParseNumbers(value, v)) return false;
  const auto within = [](int64_t x, int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
  if (!within(v[0], 0, kMaxEvents) || !within(v[1], 0, 9) || !within(v[2], 1, 3) ||
      !within(v[3], 2, 4) || !within(v[4], 1, 3) || !within(v[5], 0, int64_t{1} << 40) ||
      !within(v[6], 0, int64_t{1} << 40)) {
    return false;
  }
  p = {static_cast<int32_t>(v[0]),
       static_cast<int32_t>(v[1]),
       static_cast<int32_t>(v[2]),
       static_cast<int32_t>(v[3]),
       static_cast<int32_t>(v[4]),
       v[5],
       v[6]};
  return true;
}

bool ParseTitle(std::string_view value, ReplayTitle& t) {
  std::array<int32_t, 2> v{};
  if (!ParseNumbers(value, v) || v[0] < 1 || v[0] > 99 || (v[1] != 0 && v[1] != 1)) return false;
  t = {v[0], v[1]};
  return true;
}

// The header's keys, each given once; which a version requires.
enum HeaderKey : size_t {
  kRules,
  kSeed,
  kRank,
  kTitle,
  kButtons,
  kStage,
  kDate,
  kFrames,
  kScore,
  kCleared,
  kFinal,
  kPractice,
  kHeaderKeys
};
constexpr std::array<std::string_view, kHeaderKeys> kKeyNames = {
    "rules", "seed",   "rank",  "title",   "buttons", "stage",
    "date",  "frames", "score", "cleared", "final",   "practice"};

// Reads one header line's value into the replay; the reason when it is not a valid one.
std::optional<std::string> ReadHeaderValue(HeaderKey key, std::string_view value, Replay& r) {
  bool ok = true;
  switch (key) {
    case kRules: ok = ParseWhole(value, r.rules) && r.rules >= 1; break;
    case kSeed: ok = ParseWhole(value, r.seed); break;
    case kRank: ok = ParseWhole(value, r.rank) && r.rank >= 1 && r.rank <= 99; break;
    case kTitle: ok = ParseTitle(value, r.title.emplace()); break;
    case kButtons: {
      std::array<int32_t, 2> b{};
      ok = ParseNumbers(value, b);
      r.shot = b[0];
      r.dash = b[1];
      break;
    }
    case kStage: ok = value.size() == 16 && ParseWhole(value, r.stage, 16); break;
    case kDate:
      // Printable text only: a control character (a CR above all) would not read back the same.
      ok = std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
      r.date = std::string(value);
      break;
    case kFrames:
      if (!ParseWhole(value, r.frames) || r.frames < 1) return "bad value for frames";
      if (r.frames > kReplayMaxFrames) {
        return "frames: " + std::string(value) + " is over the limit of " +
               std::to_string(kReplayMaxFrames);
      }
      break;
    case kScore: ok = ParseWhole(value, r.score); break;
    case kCleared:
      ok = value == "0" || value == "1";
      r.cleared = value == "1";
      break;
    case kFinal: ok = value.size() == 16 && ParseWhole(value, r.final, 16); break;
    case kPractice: ok = ParsePractice(value, r.practice.emplace()); break;
    case kHeaderKeys: break;
  }
  if (!ok) return "bad value for " + std::string(kKeyNames[key]);
  return std::nullopt;
}

// The keys a version's header must have: every one but the practice and title lines (a game
// without a title line starts at its rank, as the first replays did); version 1 knew no rules or
// title lines; a practice game starts at its start point, not from the title screen.
bool Required(HeaderKey key, const Replay& r) {
  if (key == kPractice || key == kTitle) return false;
  return key != kRules || r.version >= 2;
}
bool Allowed(HeaderKey key, const Replay& r) {
  if (key == kRules || key == kTitle) return r.version >= 2 && !(key == kTitle && r.practice);
  return true;
}

// The first line: which version of the format the file is in.
std::optional<std::string> ReadVersion(std::string_view line, Replay& r) {
  if (line.substr(0, kMagic.size()) != kMagic) return "not a replay of this game";
  int32_t v = 0;
  if (!ParseWhole(line.substr(kMagic.size()), v) || v < kOldestReplayVersion) {
    return "not a replay of this game";
  }
  if (v > kReplayVersion) {
    return "written by a newer version of the game (replay format " + std::to_string(v) +
           "; this one reads " + std::to_string(kOldestReplayVersion) + " to " +
           std::to_string(kReplayVersion) + ")";
  }
  r.version = v;
  r.rules = 1;  // version 1 knew only the first rules; version 2 says which
  return std::nullopt;
}

// The frames: input lines, runs of the line above (from version 2) and the state hashes, which
// follow the line that reaches their frame. With `keep` false only checked; with it true kept.
std::optional<std::string> ReadFrames(TextLines& lines, Replay& r, bool keep) {
  int64_t count = 0, hashed = 0;
  bool runMayFollow = false;  // the line above is an input line
  FrameInput in;
  std::string why;
  std::string_view line;
  const auto due = [&] { return hashed + kReplayHashEvery <= count; };
  const auto missing = [&] {
    return "no state hash after frame " + std::to_string(hashed + kReplayHashEvery);
  };
  for (;;) {
    if (!lines.Next(line)) return "the file is cut short (no end line)";
    if (line == "end") break;
    if (line.size() > 2 && line[0] == 'H' && line[1] == ' ') {
      const std::string_view rest = line.substr(2);
      const size_t sp = rest.find(' ');
      int64_t frame = 0;
      uint64_t hash = 0;
      if (sp == std::string_view::npos || !ParseWhole(rest.substr(0, sp), frame) ||
          !ParseWhole(rest.substr(sp + 1), hash, 16) || !due() ||
          frame != hashed + kReplayHashEvery) {
        return "bad state hash line (one after every " + std::to_string(kReplayHashEvery) +
               "th frame)";
      }
      hashed = frame;
      runMayFollow = false;
      if (keep) r.hashes.emplace_back(frame, hash);
      continue;
    }
    // A run goes on from the line above it: the hashes it passes follow the run.
    int64_t more = 1;
    if (r.version >= 2 && line.size() > 2 && line[0] == '*' && line[1] == ' ') {
      if (!runMayFollow || !ParseWhole(line.substr(2), more) || more < 1) {
        return "bad run line (\"* N\": N more frames of the input line above)";
      }
      runMayFollow = false;
    } else if (due()) {
      return missing();
    } else if (!ParseFrameInput(line, in, &why)) {
      return "bad input line: " + why;
    } else {
      runMayFollow = true;
    }
    if (more > r.frames - count) return "more input lines than frames";
    count += more;
    if (keep) r.input.Append(in, more);
  }
  if (due()) return missing();
  if (count != r.frames) return "fewer input lines than frames";
  return std::nullopt;
}

}  // namespace

std::string UtcNow(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string FormatReplay(const Replay& r) {
  std::string s;
  s.reserve(32 * r.input.Runs().size() + 26 * r.hashes.size() + 512);
  s += std::string(kMagic) + std::to_string(kReplayVersion) + "\n";
  s += "rules " + std::to_string(r.rules) + "\n";
  if (const auto& p = r.practice) {
    s += "practice " + std::to_string(p->start) + " " + std::to_string(p->lives) + " " +
         std::to_string(p->weapon) + " " + std::to_string(p->volleys) + " " +
         std::to_string(p->shots) + " " + std::to_string(p->rewinds) + " " +
         std::to_string(p->loads) + "\n";
  }
  s += "seed " + std::to_string(r.seed) + "\n";
  s += "rank " + std::to_string(r.rank) + "\n";
  if (r.title && !r.practice) {
    s +=
        "title " + std::to_string(r.title->rank) + " " + std::to_string(r.title->stickLatch) + "\n";
  }
  s += "buttons " + std::to_string(r.shot) + " " + std::to_string(r.dash) + "\n";
  s += "stage " + Hex(r.stage) + "\n";
  s += "date " + r.date + "\n";
  s += "frames " + std::to_string(r.frames) + "\n";
  s += "score " + std::to_string(r.score) + "\n";
  s += "cleared " + std::string(r.cleared ? "1" : "0") + "\n";
  s += "final " + Hex(r.final) + "\n";
  s += "input\n";
  size_t h = 0;
  int64_t frames = 0;
  for (const ReplayInput::Run& run : r.input.Runs()) {
    s += FormatFrameInput(run.input);
    s += '\n';
    if (run.count > 1) s += "* " + std::to_string(run.count - 1) + "\n";
    frames += run.count;
    for (; h < r.hashes.size() && r.hashes[h].first <= frames; ++h) {
      s += "H " + std::to_string(r.hashes[h].first) + " " + Hex(r.hashes[h].second) + "\n";
    }
  }
  s += "end\n";
  return s;
}

namespace {

// The replay's text, or its header alone (`headerOnly`: up to and including the line "input").
bool ParseReplayText(std::string_view text, Replay& r, std::string* error, bool headerOnly) {
  r = Replay{};
  size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    r = Replay{};
    if (error) *error = "replay line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // A line far longer than any the game writes is refused before anything is split (the
  // header's alone: its text may be cut anywhere after "input").
  TextLines scan(text);
  for (std::string_view line; scan.Next(line);) {
    lineNo = scan.Number();
    if (line.size() > kMaxLineBytes) {
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    if (headerOnly && line == "input") break;
  }
  TextLines lines(text);
  std::string_view line;
  lineNo = 1;
  if (!lines.Next(line)) return fail("not a replay of this game");
  if (const auto wrong = ReadVersion(line, r)) return fail(*wrong);
  // The header: every key once, in any order, up to "input".
  std::array<bool, kHeaderKeys> have{};
  std::vector<std::pair<HeaderKey, std::string_view>> values;
  for (;;) {
    if (!lines.Next(line)) {
      lineNo = lines.Number();
      return fail("the file ends in its header");
    }
    lineNo = lines.Number();
    if (line == "input") break;
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    const auto at = std::find(kKeyNames.begin(), kKeyNames.end(), key);
    if (at == kKeyNames.end()) return fail("unknown header line");
    const auto k = static_cast<HeaderKey>(at - kKeyNames.begin());
    if (have[k]) return fail("header line given twice");
    have[k] = true;
    if (const auto wrong = ReadHeaderValue(k, value, r)) return fail(*wrong);
  }
  for (size_t k = 0; k < kHeaderKeys; ++k) {
    const auto key = static_cast<HeaderKey>(k);
    if (have[k] && !Allowed(key, r)) {
      return fail("a " + std::string(kKeyNames[k]) + " line in a replay of version " +
                  std::to_string(r.version));
    }
    if (!have[k] && Required(key, r)) {
      return fail("missing header line " + std::string(kKeyNames[k]));
    }
  }
  if (headerOnly) return true;
  // The frames, twice: first every line is checked, then the frames are kept, so that a refused
  // replay costs no more than its text.
  const TextLines::Mark start = lines.Here();
  if (const auto wrong = ReadFrames(lines, r, false)) {
    lineNo = lines.Number();
    return fail(*wrong);
  }
  lines.Return(start);
  r.hashes.reserve(static_cast<size_t>(r.frames / kReplayHashEvery));
  (void)ReadFrames(lines, r, true);
  return true;
}

}  // namespace

bool ParseReplay(std::string_view text, Replay& r, std::string* error) {
  return ParseReplayText(text, r, error, false);
}

bool ParseReplayHeader(std::string_view text, Replay& r, std::string* error) {
  return ParseReplayText(text, r, error, true);
}

bool LoadReplay(const std::string& path, Replay& r, std::string* error) {
  return ParseFileOf(
      FileKind::kReplay, path, "the replay ",
      [&](std::string_view text, std::string* e) { return ParseReplay(text, r, e); }, error);
}

}  // namespace xelto
