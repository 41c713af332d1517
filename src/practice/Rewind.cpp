/*
 * Keeps the input, world copies and hashes in step as frames are recorded, and cuts them back
 * together on a rewind. Reset must come first, as it supplies the copy of frame 0 that GoBack can
 * start from.
 */
#include "practice/Rewind.h"

#include <algorithm>

#include "shell/Replays.h"

namespace xelto {

void RewindBuffer::Reset(const WorldState& start) {
  snapshots_.clear();
  input_.clear();
  hashes_.clear();
  clearedAt_ = -1;
  lastHash_ = StateHash(start);
  snapshots_.push_back({0, start});
}

void RewindBuffer::Record(const FrameInput& in, const WorldState& after) {
  input_.push_back(in);
  const int64_t n = Frames();
  lastHash_ = StateHash(after);
  if (n % kReplayHashEvery == 0) hashes_.emplace_back(n, lastHash_);
  if (clearedAt_ < 0 && after.state == kStateClear) clearedAt_ = n;
  if (n % kSnapshotEvery != 0) return;
  // At frame 640 the earliest frame in reach is 40, so the copy of frame 20 goes and that of 40
  // stays.
  snapshots_.push_back({n, after});
  // The oldest copy still needed is the latest at or before the earliest frame in reach.
  while (snapshots_.size() > 1 && snapshots_[1].frame <= Earliest()) snapshots_.pop_front();
}

int64_t RewindBuffer::Earliest() const {
  const int64_t base = snapshots_.empty() ? 0 : snapshots_.front().frame;
  // After going back from frame 640 to 100, the limit stays at 40, the oldest copy left, not 0.
  return std::max(base, Frames() - kReachFrames);
}

bool RewindBuffer::GoBack(int64_t to, WorldState& world,
                          const std::function<void(const FrameInput&)>& rerun) {
  if (snapshots_.empty() || to < Earliest() || to > Frames()) return false;
  while (snapshots_.back().frame > to) snapshots_.pop_back();
  const Snapshot& from = snapshots_.back();
  world = from.world;
  // `rerun` gets a reference into input_, so it must not call Record, which could move the
  // vector's contents.
  for (int64_t n = from.frame + 1; n <= to; ++n) rerun(Input(n));
  input_.resize(static_cast<size_t>(to));
  std::erase_if(hashes_, [to](const auto& h) { return h.first > to; });
  // A clear at frame 500 is forgotten when going back to 499, but kept at 500.
  if (clearedAt_ > to) clearedAt_ = -1;
  lastHash_ = StateHash(world);
  return true;
}

size_t RewindBuffer::Bytes() const {
  size_t bytes = snapshots_.size() * sizeof(Snapshot) + input_.capacity() * sizeof(FrameInput);
  for (const FrameInput& in : input_) bytes += in.keys.capacity() * sizeof(uint16_t);
  return bytes;
}

}  // namespace xelto
