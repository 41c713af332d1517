// Playback: a replay's input handed out frame by frame, and the game checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "files/ReplayFormat.h"
#include "world/World.h"

namespace xelto {

// Plays a replay back: prepares the world before the first frame, hands out each frame's input
// and checks the state hashes as it goes.
class ReplayPlayback {
 public:
  explicit ReplayPlayback(Replay r) : r_(std::move(r)) {}
  const Replay& replay() const { return r_; }

  // Checks the stage and sets the world up as it was when the game started.
  bool Prepare(WorldState& w, uint64_t stageFingerprint, std::string* error);
  bool Done() const { return next_ >= r_.input.size(); }
  const FrameInput& Next() { return r_.input[next_++]; }
  // After each frame: false with "replay out of sync at frame N" when the state differs from its
  // hash (after every 300th frame and after the last), or the game came back to the title
  // screen before the replay's last frame.
  bool Check(const WorldState& w, std::string* error);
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
