#include "shell/ReplayPlayback.h"

#include <algorithm>

#include "world/StateHash.h"

namespace xelto {

bool ReplayPlayback::Prepare(WorldState& w, uint64_t stageFingerprint, std::string* error) {
  if (stageFingerprint != r_.stage) {
    if (error) *error = "the stage file differs from the one this replay was recorded with";
    return false;
  }
  w.seed = r_.seed;
  w.rank = r_.rank;
  w.shotButton = r_.shot;
  w.dashButton = r_.dash;
  // The game starts at once: the stick may not move the rank, the button is seen fresh.
  w.stickLatch = 1;
  w.buttonLatch = 0;
  w.state = kStateTitle;
  next_ = 0;
  hash_ = 0;
  checked_ = false;
  return true;
}

bool ReplayPlayback::Check(const WorldState& w, std::string* error) {
  const int64_t frame = Frame();
  bool ok = true;
  // A game begins with the frame that starts it; a practice game at its start point, in play.
  if (frame == 1 && w.state != (r_.practice ? w.state : kStateStart)) ok = false;
  // A recorded game ends with the frame that brings the title screen back: a game that gets
  // there before the replay's last frame is another game.
  if (!Done() && w.state == kStateTitle) ok = false;
  if (hash_ < r_.hashes.size() && r_.hashes[hash_].first == frame) {
    ok = ok && StateHash(w) == r_.hashes[hash_].second;
    ++hash_;
  }
  if (Done()) {
    ok = ok && StateHash(w) == r_.final;
    checked_ = true;
  }
  if (!ok && error) *error = "replay out of sync at frame " + std::to_string(frame);
  return ok;
}

bool ReplayPlayback::EndedEarly(std::string* error) const {
  if (Done() && checked_) return false;
  if (error)
    *error = "replay out of sync at frame " + std::to_string(std::max<int64_t>(Frame(), 1));
  return true;
}

}  // namespace xelto
