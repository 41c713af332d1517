#include "shell/ReplayPlayback.h"

#include <algorithm>

#include "world/StateHash.h"

namespace xelto {

bool ReplayPlayback::Prepare(GmWorld& w, uint64_t stageFingerprint, std::string* error) {
  if (stageFingerprint != r_.stage) {
    if (error) *error = "the stage file differs from the one this replay was recorded with";
    return false;
  }
  w.GmRandSeed = r_.seed;
  w.GmRank = r_.rank;
  w.GmBtnShot = r_.shot;
  w.GmBtnDash = r_.dash;
  // The game starts at once: the stick may not move the rank, the button is seen fresh.
  w.FStickLatch = 1;
  w.FButtonLatch = 0;
  w.GmState = kStateTitle;
  next_ = 0;
  hash_ = 0;
  checked_ = false;
  return true;
}

bool ReplayPlayback::Check(const GmWorld& w, std::string* error) {
  const int64_t frame = Frame();
  bool ok = true;
  // A game begins with the frame that starts it; a practice game at its start point, in play.
  if (frame == 1 && w.GmState != (r_.practice ? w.GmState : kStateStart)) ok = false;
  // A recorded game ends with the frame that brings the title screen back: a game that gets
  // there before the replay's last frame is another game.
  if (!Done() && w.GmState == kStateTitle) ok = false;
  if (hash_ < r_.hashes.size() && r_.hashes[hash_].first == frame) {
    ok = ok && GmStateHash(w) == r_.hashes[hash_].second;
    ++hash_;
  }
  if (Done()) {
    ok = ok && GmStateHash(w) == r_.final;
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
