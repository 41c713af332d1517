// The game's 60 frames a second from the browser's animation frames, whatever the display's rate:
// each animation frame runs the frames whose time has come (one at 60 Hz, one on four of five at
// 75 Hz, one on every other at 120 Hz), keeping the lost fractions so that none drift away. Time
// the page did not get (a hidden tab, a stall) is dropped: the game goes on from the next frame
// instead of running the missed ones in a burst.
#pragma once

#include <cstdint>

namespace xelto {

class AnimationPacer {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;
  // An animation frame up to this early still runs its frame: the display's own frames come a
  // little early or late, and a frame held back for a millisecond would run two at the next.
  static constexpr double kSlackMs = 2.0;
  // More time than this since the last animation frame is a stall: one frame runs, no more.
  static constexpr double kStallMs = 4.0 * kFrameMs;

  // The frames due at the animation frame of time `nowMs` (the page's clock).
  int32_t Due(double nowMs);
  // Forget the time since the last animation frame (the page was hidden).
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  double last_ = 0.0;
  double owed_ = 0.0;  // time due to frames not yet run, -kSlackMs..kFrameMs
};

}  // namespace xelto
