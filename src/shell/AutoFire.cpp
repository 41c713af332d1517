#include "shell/AutoFire.h"

namespace xelto {

namespace {

// The ship's cooldown after a volley is still running: a press now would not fire.
bool ShipCoolingDown(const GmWorld& w) {
  const TGmObj& ship = w.GmObjs[0];
  return ship.Used != 0 && ship.Cnt2 != 0;
}

}  // namespace

InputState AutoFired(InputState in, const GmWorld& w) {
  const int32_t button = w.GmBtnShot;
  if (button < 0 || button >= 32) return in;
  const bool playing = w.GmState >= kStateStart && w.GmState <= kStateClear;
  if (playing && ShipCoolingDown(w)) in.buttons &= ~(uint32_t{1} << button);
  return in;
}

}  // namespace xelto
