// Replays: every game recorded from the frame that starts it to the frame the title screen comes
// back, as a small text file that plays back exactly.
//
//   XELTO-REPLAY 1
//   seed 0                      random seed when the game started
//   rank 3                      game rank
//   buttons 0 1                 shot and dash button numbers
//   stage 5f1c0a3b9e2d4c71      fingerprint of the stage file (FNV-1a, 64 bits)
//   date 2026-12-18T11:40:00Z
//   frames 11439
//   score 103900
//   cleared 1
//   final 8c1d...               hash of the game state after the last frame
//   input                       then one line per frame, as in the headless input file:
//   0 0 1                         SX SY BUTTONS [KEY ...]
//   H 300 1f2e...               every 300 frames: the hash of the state after that frame
//   ...
//   end
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/InputScript.h"
#include "world/GmGlobal.h"

namespace xelto {

inline constexpr int32_t kReplayVersion = 1;
inline constexpr int32_t kReplayHashEvery = 300;
// The longest game a replay holds: 2,000,000 frames, over 9 hours at 60 frames a second (a stage
// clear is 11,439). A longer game's replay is completed there, as if the program had ended.
inline constexpr int64_t kReplayMaxFrames = 2'000'000;
// The keys a replay keeps of one frame (its line stays far under 4 KB); a frame of more keys
// plays them all, and the replay keeps the first 64.
inline constexpr size_t kReplayMaxKeys = 64;

// A hash of everything that decides how the game goes on: the game globals, the live objects and
// the sprite slots in use (not the hi score, not the debug counters of the overlay).
uint64_t GmStateHash(const GmWorld& w);
// FNV-1a of a file's bytes; nullopt when it cannot be read.
std::optional<uint64_t> FileFingerprint(const std::string& path);
uint64_t Fingerprint(std::string_view bytes);

struct Replay {
  uint32_t seed = 0;
  int32_t rank = 1;
  int32_t shot = 0, dash = 1;
  uint64_t stage = 0;
  std::string date;
  int64_t frames = 0;
  int32_t score = 0;
  bool cleared = false;
  uint64_t final = 0;
  std::vector<FrameInput> input;
  std::vector<std::pair<int64_t, uint64_t>> hashes;  // (frame counted from 1, hash)
};

std::string FormatReplay(const Replay& r);
// Parses a replay; false with `error` set when the text is not a whole, valid replay.
bool ParseReplay(std::string_view text, Replay& r, std::string* error);
bool LoadReplay(const std::string& path, Replay& r, std::string* error);

// Saves `r` as a new file in `folder` (never over anything there, see WriteNewFile) and keeps the
// 10 best by score and the 10 most recent replays there.
bool SaveReplay(const std::filesystem::path& folder, const Replay& r, std::string* error);
// The replays of the folder beyond the 10 best by score and the 10 most recent. Only files the
// game wrote count (named as it names them, plain files beginning with a replay's first line),
// and none when the folder is a link to another one.
std::vector<std::filesystem::path> ReplaysToRemove(const std::filesystem::path& folder);

// Records the games of one run of the program.
class ReplayRecorder {
 public:
  // `stageFingerprint` is taken once at start-up.
  explicit ReplayRecorder(uint64_t stageFingerprint) : stage_(stageFingerprint) {}

  // Called right before the frame step (after the frame's keys) with the world as the step
  // will find it and the frame's input.
  void BeginFrame(const GmWorld& before, const FrameInput& input);
  // Called after the frame step; true when a game's recording was completed in this frame.
  bool EndFrame(const GmWorld& after);
  // The program ends: completes a game still being recorded; true when there was one.
  bool Finish();

  bool Recording() const { return recording_; }
  int64_t Recorded() const { return static_cast<int64_t>(current_.input.size()); }
  const Replay& Completed() const { return completed_; }

 private:
  void Track(const GmWorld& after);
  void Complete();

  uint64_t stage_;
  bool recording_ = false;
  bool justCompleted_ = false;
  bool titleBefore_ = false;
  bool cleared_ = false;
  uint32_t seedBefore_ = 0;
  uint64_t lastHash_ = 0;
  int32_t lastScore_ = 0;
  FrameInput frame_;
  Replay current_;
  Replay completed_;
};

// Plays a replay back: prepares the world before the first frame, hands out each frame's input
// and checks the state hashes as it goes.
class ReplayPlayback {
 public:
  explicit ReplayPlayback(Replay r) : r_(std::move(r)) {}
  const Replay& replay() const { return r_; }

  // Checks the stage and sets the world up as it was when the game started.
  bool Prepare(GmWorld& w, uint64_t stageFingerprint, std::string* error);
  bool Done() const { return next_ >= r_.input.size(); }
  const FrameInput& Next() { return r_.input[next_++]; }
  // After each frame: false with "replay out of sync at frame N" when the state differs from its
  // hash (after every 300th frame and after the last), or the game came back to the title
  // screen before the replay's last frame.
  bool Check(const GmWorld& w, std::string* error);
  // The game itself ended the program (Esc on the pause screen) before the replay's last frame
  // had run and been checked: true, with "replay out of sync at frame N", the frame whose keys
  // ended it.
  bool EndedEarly(std::string* error) const;
  int64_t Frame() const { return static_cast<int64_t>(next_); }

 private:
  Replay r_;
  size_t next_ = 0;
  size_t hash_ = 0;
  bool checked_ = false;  // the last frame has been checked
};

}  // namespace xelto
