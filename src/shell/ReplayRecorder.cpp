#include "shell/ReplayRecorder.h"

#include <utility>

#include "world/StateHash.h"

namespace xelto {

void ReplayRecorder::BeginFrame(const WorldState& before, const FrameInput& input) {
  justCompleted_ = false;
  // A key brought the title screen back before this frame: the game ended with the last frame.
  if (recording_ && before.state == kStateTitle) Complete();
  frame_ = input;
  titleBefore_ = before.state == kStateTitle;
  seedBefore_ = before.seed;
}

bool ReplayRecorder::EndFrame(const WorldState& after) {
  if (titleBefore_) {
    if (after.state == kStateStart) {
      // The game starts in this frame. Its keys only led to the title screen, where a replay
      // begins anyway.
      current_ = Replay{};
      current_.seed = seedBefore_;
      current_.rank = after.rank;
      current_.shot = after.shotButton;
      current_.dash = after.dashButton;
      current_.stage = stage_;
      current_.date = UtcNow("%Y-%m-%dT%H:%M:%SZ");
      current_.input.push_back({frame_.state, {}});
      recording_ = true;
      cleared_ = false;
      Track(after);
    }
    return justCompleted_;
  }
  if (!recording_) return justCompleted_;
  current_.input.push_back(frame_);
  Track(after);
  if (after.state == kStateTitle || Recorded() >= kReplayMaxFrames) Complete();
  return justCompleted_;
}

void ReplayRecorder::Track(const WorldState& after) {
  lastHash_ = StateHash(after);
  lastScore_ = after.score;
  if (after.state == kStateClear) cleared_ = true;
  if (current_.input.size() % kReplayHashEvery == 0) {
    current_.hashes.emplace_back(static_cast<int64_t>(current_.input.size()), lastHash_);
  }
}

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
  current_ = Replay{};
  recording_ = false;
  justCompleted_ = true;
}

}  // namespace xelto
