// The recorder: the games of one run of the program, each as a replay once it has ended.
#pragma once

#include <cstdint>

#include "files/ReplayFormat.h"
#include "world/World.h"

namespace xelto {

// Records the games of one run of the program.
class ReplayRecorder {
 public:
  // `stageFingerprint` is taken once at start-up.
  explicit ReplayRecorder(uint64_t stageFingerprint) : stage_(stageFingerprint) {}

  // Called right before the frame step (after the frame's keys) with the world as the step
  // will find it and the frame's input.
  void BeginFrame(const WorldState& before, const FrameInput& input);
  // Called after the frame step; true when a game's recording was completed in this frame.
  bool EndFrame(const WorldState& after);
  // The program ends: completes a game still being recorded; true when there was one.
  bool Finish();

  bool Recording() const { return recording_; }
  int64_t Recorded() const { return static_cast<int64_t>(current_.input.size()); }
  const Replay& Completed() const { return completed_; }

 private:
  void Track(const WorldState& after);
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

}  // namespace xelto
