/*
 * Records a game as its seed, settings and per-frame input, turns that into text and back, and
 * proves on playback that the same game comes out. The recorder brackets each frame with
 * BeginFrame and EndFrame, hashing the world after it, and a completed Replay goes through
 * FormatReplay and SaveReplay to disk. LoadReplay and ParseReplay bring it back, Prepare sets the
 * world up for it, and Check compares the world with the stored hashes after each frame. Writer,
 * parser, recorder and playback share the hash and the line format, so a change to one needs the
 * others changed too.
 */
#include "shell/GmReplay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "lib/AtomicWrite.h"
#include "lib/FileIo.h"

namespace xelto {

namespace fs = std::filesystem;

namespace {

// Both numbers are part of the replay format: with other values, the stage fingerprint and state
// hashes in stored replays would no longer match.
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

class Fnv {
 public:
  // Feeds eight bytes, lowest first, by shifting, so the result does not depend on the machine's
  // byte order. A negative value is sign-extended first: -1 goes in as eight bytes of 0xFF.
  void Add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
      h_ *= kFnvPrime;
    }
  }
  void Bytes(std::string_view s) {
    // The unsigned type matters: a signed char above 0x7F would be widened to a negative number
    // and flip the upper bits of the hash as well.
    for (unsigned char c : s) {
      h_ ^= c;
      h_ *= kFnvPrime;
    }
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = kFnvOffset;
};

// Pads to 16 digits because ParseReplay refuses a hash or fingerprint in the header of any other
// length; the 17th byte holds the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The number must fill the whole text: empty text, blanks, a leading plus, trailing characters and
// values too large for T give false. `out` may be changed even then, as "12x" stores 12 before the
// end test fails.
template <typename T>
bool ParseNum(std::string_view s, T& out, int base = 10) {
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// A replay's file name: when it was saved and what it scored, so that keeping the best and the
// most recent needs no file to be opened.
struct ReplayName {
  std::string stamp;  // YYYYMMDD-HHMMSS[-n]
  int64_t score = 0;
};

std::optional<ReplayName> ParseName(const fs::path& p) {
  if (p.extension() != ".xrp") return std::nullopt;
  const std::string stem = p.stem().string();  // YYYYMMDD-HHMMSS-SCORE[-n]
  // 17 characters are the 15 of the stamp, a dash and at least one digit of the score.
  if (stem.size() < 17 || stem[8] != '-' || stem[15] != '-') return std::nullopt;
  ReplayName n;
  std::string_view rest = std::string_view(stem).substr(16);
  const size_t dash = rest.find('-');
  if (!ParseNum(rest.substr(0, dash), n.score)) return std::nullopt;
  n.stamp = stem.substr(0, 15);
  // The suffix moves from behind the score to behind the time: 20250102-030405-5000-2 gives score
  // 5000 and stamp 20250102-030405-2, so two files of the same second still differ.
  if (dash != std::string_view::npos) n.stamp += std::string(rest.substr(dash));
  return n;
}

// UTC keeps the stamps in file names comparable when the player's time zone or summer time
// changes. The result must fit in 31 characters; the longer of the two formats used here gives 20.
std::string UtcNow(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

}  // namespace

uint64_t Fingerprint(std::string_view bytes) {
  Fnv f;
  f.Bytes(bytes);
  return f.Value();
}

// An unreadable file gives no value rather than the hash of empty text, so the caller decides what
// failure means.
std::optional<uint64_t> FileFingerprint(const std::string& path) {
  const auto bytes = ReadFileOf(FileKind::kStage, path, nullptr);
  if (!bytes) return std::nullopt;
  return Fingerprint(*bytes);
}

// The choice and order of the values are part of the replay format: adding, dropping or moving one
// makes existing replays fail their checks. The hi score is left out because it comes from the
// player's settings and may differ between recording and playback.
uint64_t GmStateHash(const GmWorld& w) {
  Fnv f;
  for (int64_t v : {int64_t{w.GmState}, int64_t{w.GmStateCnt}, int64_t{w.GmScore},
                    int64_t{w.GmLeft}, int64_t{w.GmRank}, int64_t{w.GmScrollSpeed},
                    int64_t{w.GmBtnShot}, int64_t{w.GmBtnDash}, int64_t{w.GmEventIndex},
                    int64_t{w.GmEventTime}, int64_t{w.GmEventFrame}, int64_t{w.GmRandSeed},
                    int64_t{w.FBgCnt}, int64_t{w.FStickLatch}, int64_t{w.FButtonLatch},
                    int64_t{w.GmBgFront.X}, int64_t{w.GmBgFront.Y}, int64_t{w.GmBgBack.X},
                    int64_t{w.GmBgBack.Y}}) {
    f.Add(v);
  }
  // The state saved by the pause only matters while paused.
  if (w.GmState == kStatePause) f.Add(w.FSavedState);
  for (size_t s = 0; s < w.GmObjs.size(); ++s) {
    const TGmObj& o = w.GmObjs[s];
    // Freed records are skipped because GameReset clears just their Used mark, so the other fields
    // can hold leftovers of an earlier game. The slot number goes in below, so the same object in
    // another slot gives another hash.
    if (o.Used == 0) continue;
    f.Add(static_cast<int64_t>(s));
    for (int32_t v : {o.Index, o.Parent, o.Kind, o.Spr, o.Shape, o.Anim, o.Mode, o.Latch, o.Work1,
                      o.Work2, o.Work3, o.Work4, o.Work5, o.Work6, o.Cnt, o.Cnt2, o.Cnt3, o.Cnt4,
                      o.Cnt5, o.Cnt6, o.Cnt7, o.FireCnt, o.Flash, o.X, o.Y, o.VX, o.VY, o.Dir,
                      o.Pri, o.HP, int32_t{o.Visible}}) {
      f.Add(v);
    }
    // A sprite's position follows from the object; its shape, level and blink are state.
    if (o.Spr >= 0 && o.Spr < kSpriteSlots) {
      const TDDDDSprReg& spr = w.GmSprites[static_cast<size_t>(o.Spr)];
      f.Add(spr.Shape);
      f.Add(spr.Level);
      f.Add(spr.Visible);
    }
  }
  return f.Value();
}

std::string FormatReplay(const Replay& r) {
  std::string s;
  s.reserve(32 * r.input.size() + 512);
  s += "XELTO-REPLAY " + std::to_string(kReplayVersion) + "\n";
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
    // `hashes` must be in rising frame order, since `h` waits at one entry until its frame comes.
    // With a hash every 300 frames, the line "H 300 ..." follows the 300th input line.
    if (h < r.hashes.size() && r.hashes[h].first == frame) {
      s += "H " + std::to_string(frame) + " " + Hex(r.hashes[h].second) + "\n";
      ++h;
    }
  }
  s += "end\n";
  return s;
}

// Works in three steps: line lengths, header, then the input lines twice. On failure `r` may be
// partly filled and must not be used.
bool ParseReplay(std::string_view text, Replay& r, std::string* error) {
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
    // A carriage return before the line feed is not counted, as nextLine drops it too.
    const size_t length = end - at - (end > at && text[end - 1] == '\r' ? 1 : 0);
    if (length > kMaxLineBytes)
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes");
    at = end + 1;
  }
  lineNo = 0;
  auto nextLine = [&](std::string_view& line) {
    // A last line without a line feed still counts as a line. At the end of the text lineNo stays
    // on the last line read, which is the one the error message names.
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
  // A key's position here is its case number in the switch below, and the loops count nine keys; a
  // new key needs all of these changed together.
  const char* keys[] = {"seed", "rank", "buttons", "stage", "date", "frames", "score", "cleared", "final"};
  for (;;) {
    if (!nextLine(line)) return fail("the file ends in its header");
    if (line == "input") break;
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    // A line without a space has an empty value, which the date accepts and the other keys refuse.
    const std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    int idx = -1;
    for (int i = 0; i < 9; ++i) {
      if (key == keys[i]) idx = i;
    }
    if (idx < 0) return fail("unknown header line");
    if (have[idx]) return fail("header line given twice");
    have[idx] = true;
    bool ok = true;
    switch (idx) {
      case 0: ok = ParseNum(value, r.seed); break;
      // The same range that start-up and the title screen keep the rank in.
      case 1: ok = ParseNum(value, r.rank) && r.rank >= 1 && r.rank <= 99; break;
      case 2: {
        const size_t b = value.find(' ');
        // Splits at the first space and needs a whole number on each side, so "1 2" passes while
        // "1  2" and "1 2 3" do not.
        ok = b != std::string_view::npos && ParseNum(value.substr(0, b), r.shot) &&
             ParseNum(value.substr(b + 1), r.dash);
        break;
      }
      case 3: ok = value.size() == 16 && ParseNum(value, r.stage, 16); break;
      case 4:
        // Printable text only: a control character (a CR above all) would not read back the same.
        ok = std::ranges::none_of(value, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        r.date = std::string(value);
        break;
      case 5: ok = ParseNum(value, r.frames) && r.frames > 0 && r.frames <= kReplayMaxFrames; break;
      case 6: ok = ParseNum(value, r.score); break;
      case 7: ok = value == "0" || value == "1"; r.cleared = value == "1"; break;
      case 8: ok = value.size() == 16 && ParseNum(value, r.final, 16); break;
    }
    if (!ok) return fail("bad value for " + std::string(key));
  }
  for (int i = 0; i < 9; ++i) {
    if (!have[i]) return fail(std::string("missing header line ") + keys[i]);
  }
  // The frames, twice: first every line is checked, then the frames are kept, in memory taken
  // at once, so that a refused replay costs no more than its text.
  const size_t inputPos = pos, inputLineNo = lineNo;
  // Each pass starts again from the first line after "input", with the line number put back so
  // that messages stay right.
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
        if (sp == std::string_view::npos || !ParseNum(rest.substr(0, sp), frame) ||
            !ParseNum(rest.substr(sp + 1), hash, 16) || frame != count || !hashDue()) {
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
    // Covers a replay whose length is itself a multiple: 600 frames need "H 600 ..." before the
    // end line.
    if (hashDue()) return fail("no state hash after frame " + std::to_string(count));
    if (count != r.frames) return fail("fewer input lines than frames");
    return true;
  };
  if (!walkInput(false)) return false;
  // The first pass has shown that the text really holds r.frames input lines, so the header alone
  // cannot ask for memory. A replay of 650 frames takes room for two hashes, those of frames 300
  // and 600.
  r.input.reserve(static_cast<size_t>(r.frames));
  r.hashes.reserve(static_cast<size_t>(r.frames / kReplayHashEvery));
  return walkInput(true);
}

bool LoadReplay(const std::string& path, Replay& r, std::string* error) {
  std::string why;
  const auto text = ReadFileOf(FileKind::kReplay, path, &why);
  if (!text) {
    if (error) *error = "cannot open the replay " + path + ": " + why;
    return false;
  }
  if (!ParseReplay(*text, r, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

namespace {

// A file of the folder that the game wrote: a plain file (not a link) that begins as a replay.
bool OurReplay(int dirFd, const std::string& name) {
  // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a named pipe from holding up the
  // program. The type is then asked of the open descriptor, so it belongs to the same file whose
  // first bytes are read.
  UniqueFd fd(
      ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr std::string_view kHead = "XELTO-REPLAY ";
  char head[kHead.size()];
  // A file shorter than the heading gives a short read and is not taken for a replay. The version
  // number is not compared, so replays of other versions count towards the limits too.
  return ::pread(fd.Get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::string_view(head, sizeof head) == kHead;
}

}  // namespace

// Keeps the ten best scores and the ten newest files, and returns the rest without deleting
// anything. The two groups may overlap: if 4 of 25 files are in both, 16 stay and 9 are returned.
// A folder that cannot be opened gives an empty list.
std::vector<fs::path> ReplaysToRemove(const fs::path& folder) {
  struct Entry {
    fs::path path;
    ReplayName name;
  };
  // Only the folder itself: through a link to another folder, files that were never ours would go.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.Get() < 0) return {};
  std::vector<Entry> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // The name is tested first, so files with other names are never opened.
    if (auto n = ParseName(e.path()); n && OurReplay(dir.Get(), name))
      all.push_back({e.path(), *n});
  }
  std::vector<bool> keep(all.size(), false);
  std::vector<size_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts the same index list anew and only ever sets marks, so the second call adds to what the
  // first one kept.
  auto keepFirst = [&](auto better) {
    std::sort(order.begin(), order.end(), better);
    for (size_t i = 0; i < order.size() && i < 10; ++i) keep[order[i]] = true;
  };
  // Among equal scores the newer replay ranks higher.
  keepFirst([&](size_t a, size_t b) {
    if (all[a].name.score != all[b].name.score) return all[a].name.score > all[b].name.score;
    return all[a].name.stamp > all[b].name.stamp;
  });
  // The stamp has fixed-width fields from year down to second, so comparing it as text compares
  // the times.
  keepFirst([&](size_t a, size_t b) { return all[a].name.stamp > all[b].name.stamp; });
  std::vector<fs::path> remove;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!keep[i]) remove.push_back(all[i].path);
  }
  return remove;
}

bool SaveReplay(const fs::path& folder, const Replay& r, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  // ParseName reads this shape back: the stamp must stay 15 characters long and come before the
  // score, or old replays are no longer recognised and pile up.
  const std::string base = UtcNow("%Y%m%d-%H%M%S") + "-" + std::to_string(r.score);
  if (!WriteNewFile(folder.string(), base, ".xrp", FormatReplay(r), error)) return false;
  // Old files go only after the new one is written, so a failed write costs no earlier replay. A
  // file that cannot be removed does not make the save fail.
  for (const fs::path& old : ReplaysToRemove(folder)) fs::remove(old, ec);
  return true;
}

// ---------------------------------------------------------------------------------------------

void ReplayRecorder::BeginFrame(const GmWorld& before, const FrameInput& input) {
  justCompleted_ = false;
  // A key brought the title screen back before this frame: the game ended with the last frame.
  if (recording_ && before.GmState == kStateTitle) Complete();
  frame_ = input;
  titleBefore_ = before.GmState == kStateTitle;
  // The seed has to be the one from before the frame that starts the game, because Prepare sets it
  // before that frame is run again.
  seedBefore_ = before.GmRandSeed;
}

bool ReplayRecorder::EndFrame(const GmWorld& after) {
  if (titleBefore_) {
    if (after.GmState == kStateStart) {
      // The game starts in this frame. Its keys only led to the title screen, where a replay
      // begins anyway.
      current_ = Replay{};
      current_.seed = seedBefore_;
      current_.rank = after.GmRank;
      current_.shot = after.GmBtnShot;
      current_.dash = after.GmBtnDash;
      current_.stage = stage_;
      current_.date = UtcNow("%Y-%m-%dT%H:%M:%SZ");
      current_.input.push_back({frame_.state, {}});
      recording_ = true;
      cleared_ = false;
      Track(after);
    }
    // Can be true on a title frame: BeginFrame may just have completed a game that a key ended.
    // That game already lies in completed_, so a new one starting in this same frame does not
    // overwrite it.
    return justCompleted_;
  }
  if (!recording_) return justCompleted_;
  current_.input.push_back(frame_);
  Track(after);
  // The frame that brings the title screen back is recorded as the last one. When the length limit
  // ends the recording instead, the rest of that game is not recorded; the next recording begins
  // from the title screen.
  if (after.GmState == kStateTitle || Recorded() >= kReplayMaxFrames) Complete();
  return justCompleted_;
}

// Needs the frame's input already pushed, as the size of `input` serves as the frame number. The
// hash and score are kept after every frame because a key or Finish can end the game between
// frames, when the world may already show the title screen.
void ReplayRecorder::Track(const GmWorld& after) {
  lastHash_ = GmStateHash(after);
  lastScore_ = after.GmScore;
  // Stays set for the rest of the game, since the clear state gives way to game over and then the
  // title screen.
  if (after.GmState == kStateClear) cleared_ = true;
  if (current_.input.size() % kReplayHashEvery == 0) {
    current_.hashes.emplace_back(static_cast<int64_t>(current_.input.size()), lastHash_);
  }
}

// Ends a recording outside the frame step. The flag is cleared first, so true means that this call
// completed a game and not the frame before it.
bool ReplayRecorder::Finish() {
  justCompleted_ = false;
  if (recording_) Complete();
  return justCompleted_;
}

void ReplayRecorder::Complete() {
  current_.frames = static_cast<int64_t>(current_.input.size());
  current_.score = lastScore_;
  current_.cleared = cleared_;
  current_.final = lastHash_;
  completed_ = std::move(current_);
  // A moved-from Replay has unspecified contents, so it is replaced with a fresh one.
  current_ = Replay{};
  recording_ = false;
  justCompleted_ = true;
}

// ---------------------------------------------------------------------------------------------

bool ReplayPlayback::Prepare(GmWorld& w, uint64_t stageFingerprint, std::string* error) {
  // Tested before the world is touched, so a refused replay leaves it as it was.
  if (stageFingerprint != r_.stage) {
    if (error) *error = "the stage file differs from the one this replay was recorded with";
    return false;
  }
  w.GmRandSeed = r_.seed;
  // The rank was recorded after the starting frame and already includes a step the stick made in
  // it. Were the stick latch open, a stick held left would lower a recorded 4 to 3.
  w.GmRank = r_.rank;
  w.GmBtnShot = r_.shot;
  w.GmBtnDash = r_.dash;
  // The game starts at once: the stick may not move the rank, the button is seen fresh.
  w.FStickLatch = 1;
  w.FButtonLatch = 0;
  // The first recorded input is the button press on the title screen, so playback starts there and
  // TitleMain resets the game as it did in the recording.
  w.GmState = kStateTitle;
  next_ = 0;
  hash_ = 0;
  checked_ = false;
  return true;
}

// To be called after each played frame: hash_ moves on only at the exact frame of its entry, so a
// skipped call there would leave it stuck and the later hashes uncompared.
bool ReplayPlayback::Check(const GmWorld& w, std::string* error) {
  const int64_t frame = Frame();
  bool ok = true;
  if (frame == 1 && w.GmState != kStateStart) ok = false;
  // A recorded game ends with the frame that brings the title screen back: a game that gets
  // there before the replay's last frame is another game.
  if (!Done() && w.GmState == kStateTitle) ok = false;
  if (hash_ < r_.hashes.size() && r_.hashes[hash_].first == frame) {
    ok = ok && GmStateHash(w) == r_.hashes[hash_].second;
    ++hash_;
  }
  if (Done()) {
    ok = ok && GmStateHash(w) == r_.final;
    // Says that the last frame was compared, not that it matched; a mismatch is reported by the
    // return value.
    checked_ = true;
  }
  if (!ok && error) *error = "replay out of sync at frame " + std::to_string(frame);
  return ok;
}

// True when playback stopped before the last frame or that frame was never checked. With nothing
// played yet the message names frame 1, since frames are counted from 1.
bool ReplayPlayback::EndedEarly(std::string* error) const {
  if (Done() && checked_) return false;
  if (error)
    *error = "replay out of sync at frame " + std::to_string(std::max<int64_t>(Frame(), 1));
  return true;
}

}  // namespace xelto
