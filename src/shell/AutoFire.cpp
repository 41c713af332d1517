#include "shell/AutoFire.h"

namespace xelto {

namespace {

// The ship's cooldown after a volley is still running: a press now would not fire.
bool ShipCoolingDown(const WorldState& w) {
  const GameObject& ship = w.objects[0];
  return ship.Used != 0 && ship.Cnt2 != 0;
}

}  // namespace

InputState AutoFired(InputState in, const WorldState& w) {
  const int32_t button = w.shotButton;
  if (button < 0 || button >= 32) return in;
  const bool playing = w.state >= kStateStart && w.state <= kStateClear;
  if (playing && ShipCoolingDown(w)) in.buttons &= ~(uint32_t{1} << button);
  return in;
}

}  // namespace xelto
