// STAND-IN, deleted at the merge with the verifier library (src/verify/ on main), whose own
// implementation of verify/Verify.h replaces this file. Until then the board proves games with
// what the house already has: the version-1 replay reader and the headless frame session with
// its drawing left out, the same re-play as `xelto-sim --replay FILE`. It reads the data from
// the working folder as the session does, so a call moves there for its re-play and back,
// one call at a time (the board calls it from single-threaded child processes anyway).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

#include "backends/headless/Headless.h"
#include "files/ReplayFormat.h"
#include "lib/Fingerprint.h"
#include "lib/StrToInt.h"
#include "practice/Practice.h"
#include "session/FrameSession.h"
#include "verify/Verify.h"
#include "world/StateHash.h"

namespace xelto {

namespace {

// Verify compares a replay's rules with this number and refuses any other before a frame is
// played.
constexpr int32_t kRulesOfThisBuild = 1;

// The working folder belongs to the whole process, not to a thread, so two re-plays at once would
// move it under each other. RePlay takes this before it leaves the folder and holds it until it
// returns.
std::mutex gWorkingFolder;

// The first error the session reports (an out-of-sync replay, a start that failed).
class FirstErrorBox final : public IMessageBox {
 public:
  void Warning(std::string_view) override {}
  void Error(std::string_view text) override {
    // Only the first text is kept, so the out-of-sync message that RePlay adds at the end cannot
    // cover an earlier cause. An empty text counts as no error.
    if (first.empty()) first = std::string(text);
  }
  std::string first;
};

// Leading zeros are kept, so any value gives 16 digits: 42 becomes 000000000000002a. The 17th byte
// holds the terminator.
std::string Hex16(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes the verdict and hands it back, so that whatever was filled in before the refusal still
// goes out with the reason.
Verdict Refuse(Verdict v, Verdict::Outcome outcome, std::string reason) {
  v.outcome = outcome;
  v.reason = std::move(reason);
  return v;
}

// The version-1 reader knows no rules line: it is taken out here and read on its own.
bool TakeRulesLine(std::string& text, int32_t& rules) {
  rules = 1;  // a file without the line was made by the first rules
  const size_t input = text.find("\ninput\n");
  const size_t at = text.find("\nrules ");
  // A match that comes after the input has begun is not a header line: the text stays untouched
  // and the rules stay 1.
  if (at == std::string::npos || (input != std::string::npos && at > input)) return true;
  const size_t end = text.find('\n', at + 1);
  if (end == std::string::npos) return false;
  int64_t n = 0;
  if (!ParseWhole(std::string_view(text).substr(at + 7, end - at - 7), n) || n < 0 ||
      n > INT32_MAX) {
    return false;
  }
  rules = static_cast<int32_t>(n);
  // The line break before the line goes and the one after it stays, so its neighbours remain
  // separate lines. In "a\nrules 2\nb", at is 1 and end is 9, the number is the one character at
  // 8, and "a\nb" is left.
  text.erase(at, end - at);
  return true;
}

// The file in the data folder wins. The other path is returned without a look at whether it
// exists, and the error code keeps a failed check from throwing.
std::string SettingsIn(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::path inData = std::filesystem::path(dir) / "data" / "Xelto.ini";
  if (std::filesystem::is_regular_file(inData, ec)) return inData.string();
  return (std::filesystem::path(dir) / "Xelto.ini").string();
}

// Derives the figures that need no re-play: they come from the recorded input and hashes alone.
// The comparison starts from a neutral state, so a direction held on the very first frame already
// counts as one change.
void CountInput(const Replay& r, Verdict& v) {
  InputState last{};
  for (const FrameInput& in : r.input) {
    if (in.state.buttons & (1u << (r.shot & 31))) ++v.fireFrames;
    if (in.state.sx != last.sx || in.state.sy != last.sy) ++v.directionChanges;
    last = in.state;
  }
  Fnv digest;
  // Frame numbers go in with their hashes, in the replay's order, so the same hashes at other
  // frames give another digest.
  for (const auto& [frame, hash] : r.hashes) {
    digest.Add(frame);
    digest.Add(static_cast<int64_t>(hash));
  }
  v.checkpoints = digest.Value();
}

// The re-play itself, in the data's folder.
Verdict RePlay(const std::string& dir, Replay r, Verdict v) {
  std::lock_guard lock(gWorkingFolder);
  // The folder is held as an open descriptor, not as a path, so fchdir can return to it even if it
  // was renamed meanwhile.
  const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (back < 0 || ::chdir(dir.c_str()) != 0) {
    if (back >= 0) ::close(back);
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable, "the game's data folder is gone");
  }
  HeadlessDisplay display;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  FrameClock clock;
  FirstErrorBox box;
  Platform platform{display, input, sound, music, clock, box};
  SessionSetup setup(SettingsIn(dir));
  setup.saveHiScore = false;
  // The practice start, the claimed score and the claimed clear are read from r before it is moved
  // into the setup; after the move it must not be used.
  setup.beforeFirstFrame = PracticePlaybackStart(r);
  const int32_t claimedScore = r.score;
  const bool claimedClear = r.cleared;
  setup.playback = std::move(r);
  bool cleared = false;
  {
    FrameSession s(platform, std::move(setup));
    s.Shell().SetDrawing(false);
    if (s.Start()) {
      while (s.Running()) {
        // Time is made up from the frame count (16, 32, 48...), so the re-play does not depend on
        // how fast this machine runs.
        clock.now = static_cast<uint32_t>(16 * (s.FramesRun() + 1));
        if (!s.RunFrame({})) break;
        // Remembered once seen, because the state may have moved on by the time the session ends.
        if (s.World().state == kStateClear) cleared = true;
      }
      v.frames = s.FramesRun();
      v.score = s.World().score;
      v.cleared = cleared;
      v.final = StateHash(s.World());
      // A session that stopped with status 0 but without using up the recorded input has left the
      // replay's course. After 120 frames run, the message names frame 121.
      if (s.Status() == 0 && !(s.Playback() && s.Playback()->Done()))
        box.Error("replay out of sync at frame " + std::to_string(v.frames + 1));
    } else if (box.first.empty()) {
      box.Error("the game could not start");
    }
    s.End();
  }
  (void)::fchdir(back);
  ::close(back);
  // Session errors come before the comparisons: after a failed start or a lost sync, a differing
  // score would only be a consequence.
  if (!box.first.empty()) return Refuse(std::move(v), Verdict::Outcome::kRefused, box.first);
  if (claimedScore != v.score) {
    return Refuse(std::move(v), Verdict::Outcome::kRefused,
                  "score: the replay claims " + std::to_string(claimedScore) +
                      ", the re-played game reaches " + std::to_string(v.score));
  }
  if (claimedClear != v.cleared) {
    return Refuse(std::move(v), Verdict::Outcome::kRefused,
                  std::string("cleared: the replay claims ") + (claimedClear ? "1" : "0") +
                      ", the re-played game reaches " + (v.cleared ? "1" : "0"));
  }
  v.outcome = Verdict::Outcome::kProven;
  return v;
}

}  // namespace

// Hashes are written as hex strings, since many JSON readers keep numbers as doubles, exact only
// up to 2^53. The outcome appears only as ok, and the date is left out; VerdictToWire carries
// both.
std::string Verdict::Json() const {
  std::string s =
      "{\"version\":" + std::to_string(version) + ",\"rules\":" + std::to_string(rules) +
      ",\"stage\":\"" + Hex16(stage) + "\",\"rank\":" + std::to_string(rank) +
      ",\"seed\":" + std::to_string(seed) + ",\"practice\":" + (practice ? "true" : "false") +
      ",\"frames\":" + std::to_string(frames) + ",\"score\":" + std::to_string(score) +
      ",\"cleared\":" + (cleared ? "true" : "false") + ",\"final\":\"" + Hex16(final) +
      "\",\"checkpoints\":\"" + Hex16(checkpoints) +
      "\",\"input\":{\"fire_frames\":" + std::to_string(fireFrames) +
      ",\"direction_changes\":" + std::to_string(directionChanges) +
      "},\"ok\":" + (ok() ? "true" : "false") + ",\"reason\":" + JsonString(reason) + "}";
  return s;
}

std::optional<Verifier> Verifier::Open(const std::string& gameDir, std::string* error) {
  // The path must be absolute because RePlay uses it again after moving into the folder: a
  // relative "game" would then have the settings looked up in game/game.
  const std::string dir = std::filesystem::absolute(gameDir).lexically_normal().string();
  const auto stage = FileFingerprint(dir + "/" + kStageFile);
  if (!stage) {
    if (error) *error = dir + ": no readable " + kStageFile;
    return std::nullopt;
  }
  Verifier v;
  v.dir_ = dir;
  v.stage_ = *stage;
  return v;
}

uint64_t Verifier::StageFingerprint() const { return stage_; }

int32_t Verifier::Rules() { return kRulesOfThisBuild; }

// The checks run from cheap to costly: size, first line, rules line, the full parse, the claimed
// frames, then rules and stage, and only then the re-play. What cannot be read or is over a limit
// is kUnreadable; a readable replay of other rules or another stage is kRefused.
Verdict Verifier::Verify(std::string_view replayBytes, const VerifyLimits& limits) const {
  Verdict v;
  if (replayBytes.size() > limits.maxBytes) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable,
                  "the replay is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  std::string text(replayBytes);
  const std::string magic = "XELTO-REPLAY ";
  const size_t eol = text.find('\n');
  int64_t version = 0;
  // The order matters: once the prefix matches and a line break is known to exist, that break lies
  // past the prefix and the length given to substr cannot wrap.
  if (text.compare(0, magic.size(), magic) != 0 || eol == std::string::npos ||
      !ParseWhole(std::string_view(text).substr(magic.size(), eol - magic.size()), version)) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable, "not a replay");
  }
  v.version = static_cast<int32_t>(version);
  if (version != kReplayVersion) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable,
                  "version: replay format " + std::to_string(version) +
                      " is not one this verifier reads (" + std::to_string(kReplayVersion) + ")");
  }
  if (!TakeRulesLine(text, v.rules)) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable, "rules: not a whole number");
  }
  Replay r;
  std::string why;
  if (!ParseReplay(text, r, &why)) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable, why);
  }
  // Filled in before the remaining checks, so that a refusal for frames, rules or stage still
  // tells which game it was about.
  v.stage = r.stage;
  v.rank = r.rank;
  v.seed = r.seed;
  v.practice = r.practice.has_value();
  v.date = r.date;
  CountInput(r, v);
  if (r.frames > limits.maxFrames) {
    return Refuse(std::move(v), Verdict::Outcome::kUnreadable,
                  "frames: the replay claims " + std::to_string(r.frames) + ", over the limit of " +
                      std::to_string(limits.maxFrames));
  }
  if (v.rules != Rules()) {
    return Refuse(std::move(v), Verdict::Outcome::kRefused,
                  "rules: the replay was made by rules version " + std::to_string(v.rules) +
                      ", this build plays version " + std::to_string(Rules()));
  }
  if (r.stage != stage_) {
    return Refuse(std::move(v), Verdict::Outcome::kRefused,
                  "stage: the replay was played on stage " + Hex16(r.stage) +
                      ", this verifier proves stage " + Hex16(stage_));
  }
  return RePlay(dir_, std::move(r), std::move(v));
}

}  // namespace xelto
