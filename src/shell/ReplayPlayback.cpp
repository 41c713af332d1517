#include "shell/ReplayPlayback.h"

#include <algorithm>

#include "world/Rules.h"
#include "world/StateHash.h"

namespace xelto {

std::string ClaimDiffers(std::string_view field, int64_t claimed, int64_t reached) {
  if (claimed == reached) return {};
  return std::string(field) + ": the replay claims " + std::to_string(claimed) +
         ", the re-played game reaches " + std::to_string(reached);
}

bool ReplayPlayback::Prepare(WorldState& w, uint64_t stageFingerprint, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (r_.rules != kRulesVersion) {
    return fail("the replay was made by the game's rules version " + std::to_string(r_.rules) +
                "; this game plays version " + std::to_string(kRulesVersion));
  }
  if (stageFingerprint != r_.stage) {
    return fail("the stage file differs from the one this replay was recorded with");
  }
  w.seed = r_.seed;
  w.shotButton = r_.shot;
  w.dashButton = r_.dash;
  if (r_.title) {
    w.rank = r_.title->rank;
    w.stickLatch = static_cast<uint8_t>(r_.title->stickLatch);
  } else {
    // The game starts at once at its rank: the stick may not move it.
    w.rank = r_.rank;
    w.stickLatch = 1;
  }
  // The title's button is seen fresh: only a button seen released starts a game.
  w.buttonLatch = 0;
  w.state = kStateTitle;
  cursor_ = ReplayInput::Cursor(r_.input);
  hash_ = 0;
  checked_ = cleared_ = false;
  // A game of the first replays whose stick was off centre as it started may have found the
  // latch either way.
  latchKnown_ = r_.version >= 2 || r_.practice.has_value() ||
                (!r_.input.empty() && r_.input[0].state.sx == 0 && r_.input[0].state.sy == 0);
  return true;
}

// The latch of a version 1 replay, found by its first hash: the one way round that matches.
bool ReplayPlayback::HashMatches(WorldState& w, uint64_t hash) {
  bool ok = StateHash(w) == hash;
  if (!ok && !latchKnown_) {
    w.stickLatch = w.stickLatch == 0 ? 1 : 0;
    ok = StateHash(w) == hash;
    if (!ok) w.stickLatch = w.stickLatch == 0 ? 1 : 0;
  }
  latchKnown_ = true;
  return ok;
}

bool ReplayPlayback::ClaimsHold(const WorldState& w, std::string* error) const {
  std::string why = ClaimDiffers("score", r_.score, w.score);
  if (why.empty()) why = ClaimDiffers("cleared", r_.cleared ? 1 : 0, cleared_ ? 1 : 0);
  if (why.empty()) return true;
  if (error) *error = why;
  return false;
}

bool ReplayPlayback::Check(WorldState& w, std::string* error) {
  const int64_t frame = Frame();
  bool ok = true;
  // A game begins with the frame that starts it; a practice game at its start point, in play.
  if (frame == 1 && !r_.practice && w.state != kStateStart) ok = false;
  // A recorded game ends with the frame that brings the title screen back: a game that gets
  // there before the replay's last frame is another game.
  if (!Done() && w.state == kStateTitle) ok = false;
  if (w.state == kStateClear) cleared_ = true;
  if (hash_ < r_.hashes.size() && r_.hashes[hash_].first == frame) {
    ok = ok && HashMatches(w, r_.hashes[hash_].second);
    ++hash_;
  }
  if (Done()) {
    ok = ok && HashMatches(w, r_.final);
    checked_ = true;
  }
  if (!ok) {
    if (error) *error = "replay out of sync at frame " + std::to_string(frame);
    return false;
  }
  if (frame == 1 && !r_.practice) {
    if (std::string why = ClaimDiffers("rank", r_.rank, w.rank); !why.empty()) {
      if (error) *error = why;
      return false;
    }
  }
  return !Done() || ClaimsHold(w, error);
}

bool ReplayPlayback::EndedEarly(std::string* error) const {
  if (Done() && checked_) return false;
  if (error)
    *error = "replay out of sync at frame " + std::to_string(std::max<int64_t>(Frame(), 1));
  return true;
}

}  // namespace xelto
