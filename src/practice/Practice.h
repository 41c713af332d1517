// A practice game in a running frame session: its start point, rewind, save states and slow
// motion. The player's game is kept apart: the session records no game of the player's while
// practice runs, and after every frame the world's hi score is the one it held when practice
// began (the head-up display shows a higher score as the hi score only in the frame it draws),
// so that nothing of a practice game is ever saved as the hi score, however the program ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "practice/Rewind.h"
#include "practice/StartPoints.h"
#include "session/FrameSession.h"

namespace xelto {

// What the player asked of the practice tools in one frame.
struct PracticeControls {
  bool rewind = false;  // held: one frame back
  int32_t save = -1;    // slot 0..2 to save into
  int32_t load = -1;    // slot 0..2 to load from
  bool slower = false;  // the next speed: full, half, quarter, full again
};

// What a frame of practice did.
enum class PracticeStep {
  kPlayed,   // a frame of the game ran and was shown
  kRewound,  // the game went a frame back; that frame's picture was shown again
  kHeld,     // slow motion (or a rewind at its limit): no frame ran; the last picture stays
  kLeft,     // the game went back to the title screen: practice is over
  kEnded,    // the program ended
};

// The choice a practice replay was played with.
PracticeChoice ChoiceOf(const Replay& r);
// What a session playing `r` back runs before its first frame (SessionSetup::beforeFirstFrame):
// the practice start, or nothing for a replay of the player's game.
std::function<bool(FrameSession&, std::string*)> PracticePlaybackStart(const Replay& r);

class PracticeSession {
 public:
  static constexpr int32_t kSlots = 3;

  explicit PracticeSession(FrameSession& session) : s_(session) {}

  // Starts practice with `choice`. False with the reason (nothing changed then but the world's
  // game, which stays on the title screen).
  bool Begin(const PracticeChoice& choice, std::string* error);
  bool Active() const { return active_; }
  const PracticeChoice& Choice() const { return choice_; }

  // One frame of the display with the player's input (practice keys taken out) and controls.
  PracticeStep Frame(const FrameInput& in, const PracticeControls& controls);

  // Back to normal play: the rules and the recording as in normal play, the hi score as it was.
  // The practice game's replay goes to the keeper.
  void Leave();

  // Gets every practice game's replay when it is left (at the end of the program too).
  void SetKeeper(std::function<void(const Replay&)> keep) { keep_ = std::move(keep); }
  // The practice game as a replay: its start, and its input as the game counts now.
  Replay Record() const;

  // 1, 2 or 4: the frames of the display for each frame of the game.
  int32_t SlowDown() const { return slowDown_; }
  bool SlotFilled(int32_t slot) const {
    return slot >= 0 && slot < kSlots && slots_[static_cast<size_t>(slot)].has_value();
  }
  const RewindBuffer& History() const { return rewind_; }
  // The input of the last frame that ran (for the input overlay).
  const FrameInput& LastInput() const { return last_; }
  int64_t Rewinds() const { return rewinds_; }

 private:
  struct Slot {
    WorldState world;
    RewindBuffer history;
  };

  bool StepBack();
  void KeepHiScore();
  void RerunUnseen(const FrameInput& in);

  FrameSession& s_;
  std::function<void(const Replay&)> keep_;
  PracticeChoice choice_{};
  uint32_t seed_ = 0;
  std::string date_;
  int64_t loads_ = 0;
  RewindBuffer rewind_;
  std::array<std::optional<Slot>, kSlots> slots_;
  FrameInput last_;
  std::vector<uint16_t> heldKeys_;
  int32_t hiScore_ = 0;
  int32_t titleRank_ = 1;
  int32_t slowDown_ = 1;
  int64_t ticks_ = 0;
  int64_t rewinds_ = 0;
  bool active_ = false;
};

}  // namespace xelto
