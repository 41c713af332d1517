// A world with only the ship in it, flown frame by frame through the whole object update.
#pragma once

#include <vector>

#include "GameFixture.h"

namespace xelto::test {

inline constexpr uint32_t kShot = 1u << 0;  // World sets the shot button to 0
inline constexpr uint32_t kDash = 1u << 1;  // and the dash button to 1

inline InputState Stick(int32_t sx, int32_t sy, uint32_t buttons = 0) { return {sx, sy, buttons}; }

struct ShipFlight {
  World t;

  // The ship as the game reset places it: 32 pixels off the left edge, mid-height.
  ShipFlight() { CreateObject(t.g, kPoolShip, kKindShip, -1024, 3840, 0, 0, 0); }

  GameObject& ship() { return t.obj(0); }

  void frame(InputState in = {}) {
    t.g.input = in;
    UpdateObjects(t.g);
  }
  void frames(int n, InputState in = {}) {
    for (int k = 0; k < n; ++k) frame(in);
  }
  // The 61 waiting and 49 entry frames, nothing pressed: the ship is at (164, 120) in control.
  void toControl() { frames(110); }

  // The shot sound marks each volley; nothing else makes a sound in a world without enemies.
  size_t volleys() const { return t.sounds().size(); }
};

}  // namespace xelto::test
