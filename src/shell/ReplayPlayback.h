// Playback: a replay's input handed out frame by frame, and the game checked against it: its state
// hashes as it goes, and at its end every claim of its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "files/ReplayFormat.h"
#include "world/World.h"

namespace xelto {

// Plays a replay back: prepares the world before the first frame, hands out each frame's input
// and checks the game against the replay.
class ReplayPlayback {
 public:
  explicit ReplayPlayback(Replay r) : r_(std::move(r)), cursor_(r_.input) {}
  ReplayPlayback(const ReplayPlayback&) = delete;
  ReplayPlayback& operator=(const ReplayPlayback&) = delete;
  const Replay& replay() const { return r_; }

  // Checks that this game can play the replay (its rules, its stage) and sets the world up as it
  // was when the game started: the seed, the buttons, the title screen's rank and latches.
  bool Prepare(WorldState& w, uint64_t stageFingerprint, std::string* error);
  bool Done() const { return cursor_.Done(); }
  const FrameInput& Next() { return cursor_.Next(); }
  // After each frame: false with the reason when the game differs from the replay:
  //   "replay out of sync at frame N"  the state differs from its hash (after every 300th frame
  //                                    and after the last), the first frame did not start the
  //                                    game, or the title screen came back before the last frame;
  //   "FIELD: the replay claims X, the re-played game reaches Y"  a claim of the header (rank
  //                                    after the first frame; score and cleared after the last).
  // A version 1 replay does not say how the title screen's stick latch stood; the first hash
  // tells (the latch does not change once the game has started), and the world takes it.
  bool Check(WorldState& w, std::string* error);
  // The game itself ended the program (Esc on the pause screen) before the replay's last frame
  // had run and been checked: true, with "replay out of sync at frame N", the frame whose keys
  // ended it.
  bool EndedEarly(std::string* error) const;
  int64_t Frame() const { return cursor_.Frame(); }
  // Every state hash so far matched, and the stick latch of a version 1 replay is known.
  bool LatchKnown() const { return latchKnown_; }

 private:
  bool HashMatches(WorldState& w, uint64_t hash);
  bool ClaimsHold(const WorldState& w, std::string* error) const;

  Replay r_;
  ReplayInput::Cursor cursor_;
  size_t hash_ = 0;
  bool checked_ = false;  // the last frame has been checked
  bool cleared_ = false;  // the re-played game reached the stage clear
  bool latchKnown_ = true;
};

// The reason a replay's claim differs from the re-played game, or "" when it holds.
std::string ClaimDiffers(std::string_view field, int64_t claimed, int64_t reached);

}  // namespace xelto
