// The practice game's history: every frame's input since its start, and a copy of the world every
// few frames over the last seconds. Going back restores the latest copy at or before the frame
// wanted and runs the recorded frames from there again, so that the state is exactly the one the
// game had then; memory stays small (a copy is about 90 KB, one every 20 frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "files/InputScript.h"
#include "world/World.h"

namespace xelto {

class RewindBuffer {
 public:
  static constexpr int64_t kSnapshotEvery = 20;
  // 10 seconds: how far back a rewind may go.
  static constexpr int64_t kReachFrames = 600;

  // A new history whose frame 0 is `start` (nothing run yet).
  void Reset(const WorldState& start);
  // Frame Frames()+1 has run with `in` and left `after`.
  void Record(const FrameInput& in, const WorldState& after);

  // The frames run since the start.
  int64_t Frames() const { return static_cast<int64_t>(input_.size()); }
  // The earliest frame a rewind may go back to: 10 seconds before the last, never before the
  // start.
  int64_t Earliest() const;
  // The input of frame n (1..Frames()).
  const FrameInput& Input(int64_t n) const { return input_[static_cast<size_t>(n - 1)]; }
  // Every frame's input, from the start: the game as it counts now.
  const std::vector<FrameInput>& History() const { return input_; }

  // Goes back to the state after frame `to` (Earliest() <= to <= Frames()): `world` gets the
  // latest copy at or before it, then `rerun` runs each recorded frame after the copy up to `to`
  // (it must run one frame of the game with that input, unseen). The later frames are forgotten.
  // False, with nothing changed, for a frame out of reach.
  bool GoBack(int64_t to, WorldState& world, const std::function<void(const FrameInput&)>& rerun);

  // What the history holds in memory: the copies and the recorded input.
  size_t Bytes() const;

  // The state's hash after every 300th frame, as a replay holds them.
  const std::vector<std::pair<int64_t, uint64_t>>& Hashes() const { return hashes_; }
  // The game as it counts now has cleared the stage.
  bool Cleared() const { return clearedAt_ >= 0; }
  // The hash of the state after the last frame (a key that ends the program may change the
  // world after it, as the pause does).
  uint64_t LastHash() const { return lastHash_; }

 private:
  struct Snapshot {
    int64_t frame;
    WorldState world;
  };
  std::deque<Snapshot> snapshots_;
  std::vector<FrameInput> input_;
  std::vector<std::pair<int64_t, uint64_t>> hashes_;
  int64_t clearedAt_ = -1;  // the first frame that ended in the stage-clear state
  uint64_t lastHash_ = 0;
};

}  // namespace xelto
