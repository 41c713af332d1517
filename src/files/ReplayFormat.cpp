#include "files/ReplayFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "lib/FileIo.h"
#include "lib/StrToInt.h"
#include "world/World.h"

namespace xelto {

namespace {

std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// "START LIVES WEAPON VOLLEYS SHOTS REWINDS LOADS", each within what practice may choose.
bool ParsePractice(std::string_view value, ReplayPractice& p) {
  std::array<int64_t, 7> v{};
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t sp = value.find(' ');
    if ((sp == std::string_view::npos) != (i + 1 == v.size())) return false;
    if (!ParseWhole(value.substr(0, sp), v[i])) return false;
    value = sp == std::string_view::npos ? std::string_view{} : value.substr(sp + 1);
  }
  const auto within = [](int64_t x, int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
  if (!within(v[0], 0, kMaxEvents) || !within(v[1], 0, 9) || !within(v[2], 1, 3) ||
      !within(v[3], 2, 4) || !within(v[4], 1, 3) || v[5] < 0 || v[6] < 0) {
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
  s.reserve(32 * r.input.size() + 512);
  s += "XELTO-REPLAY " + std::to_string(kReplayVersion) + "\n";
  if (const auto& p = r.practice) {
    s += "practice " + std::to_string(p->start) + " " + std::to_string(p->lives) + " " +
         std::to_string(p->weapon) + " " + std::to_string(p->volleys) + " " +
         std::to_string(p->shots) + " " + std::to_string(p->rewinds) + " " +
         std::to_string(p->loads) + "\n";
  }
  s += "seed " + std::to_string(r.seed) + "\n";
  s += "rank " + std::to_string(r.rank) + "\n";
  s += "buttons " + std::to_string(r.shot) + " " + std::to_string(r.dash) + "\n";
  s += "stage " + Hex(r.stage) + "\n";
  s += "date " + r.date + "\n";
  s += "frames " + std::to_string(r.frames) + "\n";
  s += "score " + std::to_string(r.score) + "\n";
  s += "cleared " + std::string(r.cleared ? "1" : "0") + "\n";
  s += "final " + Hex(r.final) + "\n";
  s += "input\n";
  size_t h = 0;
  for (size_t k = 0; k < r.input.size(); ++k) {
    s += FormatFrameInput(r.input[k]);
    s += '\n';
    const int64_t frame = static_cast<int64_t>(k) + 1;
    if (h < r.hashes.size() && r.hashes[h].first == frame) {
      s += "H " + std::to_string(frame) + " " + Hex(r.hashes[h].second) + "\n";
      ++h;
    }
  }
  s += "end\n";
  return s;
}

namespace {

// The replay's text, or its header alone (`headerOnly`: up to and including the line "input").
bool ParseReplayText(std::string_view text, Replay& r, std::string* error, bool headerOnly) {
  r = Replay{};
  size_t pos = 0, lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "replay line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // A line far longer than any the game writes is refused before anything is split.
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    ++lineNo;
    const size_t length = end - at - (end > at && text[end - 1] == '\r' ? 1 : 0);
    if (length > kMaxLineBytes)
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes");
    at = end + 1;
  }
  lineNo = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNo;
    return true;
  };
  std::string_view line;
  if (!nextLine(line) || line != "XELTO-REPLAY " + std::to_string(kReplayVersion)) {
    return fail("not a replay of this version of the game");
  }
  // The header: every key once, in any order, up to "input".
  bool have[10] = {};
  const char* keys[] = {"seed",   "rank",  "buttons", "stage", "date",
                        "frames", "score", "cleared", "final"};
  for (;;) {
    if (!nextLine(line)) return fail("the file ends in its header");
    if (line == "input") break;
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    if (key == "practice") {
      if (r.practice) return fail("header line given twice");
      if (!ParsePractice(value, r.practice.emplace())) return fail("bad value for practice");
      continue;
    }
    int idx = -1;
    for (int i = 0; i < 9; ++i) {
      if (key == keys[i]) idx = i;
    }
    if (idx < 0) return fail("unknown header line");
    if (have[idx]) return fail("header line given twice");
    have[idx] = true;
    bool ok = true;
    switch (idx) {
      case 0: ok = ParseWhole(value, r.seed); break;
      case 1: ok = ParseWhole(value, r.rank) && r.rank >= 1 && r.rank <= 99; break;
      case 2: {
        const size_t b = value.find(' ');
        ok = b != std::string_view::npos && ParseWhole(value.substr(0, b), r.shot) &&
             ParseWhole(value.substr(b + 1), r.dash);
        break;
      }
      case 3: ok = value.size() == 16 && ParseWhole(value, r.stage, 16); break;
      case 4:
        // Printable text only: a control character (a CR above all) would not read back the same.
        ok = std::none_of(value.begin(), value.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        r.date = std::string(value);
        break;
      case 5:
        ok = ParseWhole(value, r.frames) && r.frames > 0 && r.frames <= kReplayMaxFrames;
        break;
      case 6: ok = ParseWhole(value, r.score); break;
      case 7:
        ok = value == "0" || value == "1";
        r.cleared = value == "1";
        break;
      case 8: ok = value.size() == 16 && ParseWhole(value, r.final, 16); break;
    }
    if (!ok) return fail("bad value for " + std::string(key));
  }
  for (int i = 0; i < 9; ++i) {
    if (!have[i]) return fail(std::string("missing header line ") + keys[i]);
  }
  if (headerOnly) return true;
  // The frames, twice: first every line is checked, then the frames are kept, in memory taken
  // at once, so that a refused replay costs no more than its text.
  const size_t inputPos = pos, inputLineNo = lineNo;
  auto walkInput = [&](bool keep) {
    pos = inputPos;
    lineNo = inputLineNo;
    int64_t count = 0, hashed = 0;
    FrameInput in;
    std::string why;
    // After every 300th frame comes the hash of the state: a replay of fewer than 300 frames
    // has none, and every replay has its final hash.
    auto hashDue = [&] { return count > 0 && count % kReplayHashEvery == 0 && hashed != count; };
    for (;;) {
      if (!nextLine(line)) return fail("the file is cut short (no end line)");
      if (line == "end") break;
      if (line.size() > 2 && line[0] == 'H' && line[1] == ' ') {
        const std::string_view rest = line.substr(2);
        const size_t sp = rest.find(' ');
        int64_t frame = 0;
        uint64_t hash = 0;
        if (sp == std::string_view::npos || !ParseWhole(rest.substr(0, sp), frame) ||
            !ParseWhole(rest.substr(sp + 1), hash, 16) || frame != count || !hashDue()) {
          return fail("bad state hash line (one after every " + std::to_string(kReplayHashEvery) +
                      "th frame)");
        }
        hashed = count;
        if (keep) r.hashes.emplace_back(frame, hash);
        continue;
      }
      if (hashDue()) return fail("no state hash after frame " + std::to_string(count));
      if (!ParseFrameInput(line, in, &why)) return fail("bad input line: " + why);
      if (++count > r.frames) return fail("more input lines than frames");
      if (keep) r.input.push_back(in);
    }
    if (hashDue()) return fail("no state hash after frame " + std::to_string(count));
    if (count != r.frames) return fail("fewer input lines than frames");
    return true;
  };
  if (!walkInput(false)) return false;
  r.input.reserve(static_cast<size_t>(r.frames));
  r.hashes.reserve(static_cast<size_t>(r.frames / kReplayHashEvery));
  return walkInput(true);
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
