// Auto-fire (an option, off by default): while fire is held, the fire button the game sees is
// pressed and let go on alternate frames, the fastest the ship's rules fire (a press fires when
// the shot meter has room; letting go clears the cooldown, so a press two frames on fires again).
// It shapes the input before the game and its recorder see it, so a replay holds the presses it
// made and plays back the same without the option.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace xelto {

class AutoFire {
 public:
  // The input of the next frame that runs, with button `button` (the fire button) as the option
  // makes it. Called once for every frame of the game that runs on the player's input.
  InputState Shape(InputState in, int32_t button);
  // Fire is seen let go again (a new game, a practice start).
  void Reset() { heldFrames_ = 0; }

 private:
  int64_t heldFrames_ = 0;
};

}  // namespace xelto
