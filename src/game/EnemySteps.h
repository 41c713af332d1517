// Small helpers shared by the enemy behaviours (not part of the object world's interface).
#pragma once

#include <cstdint>

#include "lib/Directions.h"
#include "lib/Wrap.h"
#include "world/Objects.h"

namespace xelto {

// v += d with the wrap-around of the game's 32-bit integers.
inline void Add(int32_t& v, int32_t d) { v = WrapAdd(v, d); }

// The direction from the object's centre to the ship's, live or not: after the ship's deletion
// enemies keep aiming at where it was last.
inline int32_t DirToShip(Game& g, const GameObject& obj) {
  const GameObject& ship = Ship(g);
  return DirectionTo(obj.X, obj.Y, ship.X, ship.Y);
}

// n div rank. The rank is 1..99 in play; a zero rank is read as 1 rather than dividing by it.
inline int32_t RankDiv(const Game& g, int32_t n) {
  return g.w.rank == 0 ? n : WrapDiv(n, g.w.rank);
}

}  // namespace xelto
