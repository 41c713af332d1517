// Auto-fire (an option, off by default): while fire is held, the ship fires the moment its rules
// let it. A press fires when the shot meter has room and the cooldown is over; holding on keeps
// the cooldown running for 8 frames, and letting go clears it: so fire is let go for the one
// frame after each volley and pressed on all the others. This shapes the input before the game
// and its recorder see it, so a replay holds the presses it made and plays back the same without
// the option.
#pragma once

#include "platform/Platform.h"
#include "world/World.h"

namespace xelto {

// The input of the next frame, with the fire button (the world's shot button) as auto-fire makes
// it of `in`. Only in play: on the title screen fire starts a game as it always has.
InputState AutoFired(InputState in, const WorldState& w);

}  // namespace xelto
