// Helpers for the enemy tests: run behaviours directly, so that a test sees one behaviour's rule
// without the fire step, the collisions or the cull of the full frame update.
#pragma once

#include <cstdint>
#include <vector>

#include "GameFixture.h"
#include "game/Enemies.h"

namespace xelto::test {

using Behaviour = void (*)(Game&, GameObject&);

// Puts the ship's record (live or not, the enemies aim at it either way) at a pixel position.
inline void PlaceShip(World& t, int32_t px, int32_t py) {
  t.obj(0).X = px * 32;
  t.obj(0).Y = py * 32;
}

// The boss's own behaviours, by type; nullptr for every other type.
inline Behaviour BossFamily(int32_t kind) {
  if (kind >= kKindArmUpper && kind <= kKindShieldLower3) return BossPart;
  if (kind == kKindBossCore) return BossCore;
  return nullptr;
}

// One frame of the boss's body: walks the slots in rising order like the frame update and runs
// the core and its parts only (missiles, bullets and explosions stay where they were created).
inline void StepBody(World& t) {
  for (int32_t s = 0; s < kObjSlots; ++s) {
    GameObject& o = t.obj(s);
    if (o.Used == 0) continue;
    if (const Behaviour b = BossFamily(o.Kind)) b(t.g, o);
  }
}

// Slots of the live objects of one type, rising.
inline std::vector<int32_t> SlotsOfKind(World& t, int32_t kind) {
  std::vector<int32_t> out;
  for (int32_t s = 0; s < kObjSlots; ++s) {
    if (t.obj(s).Used && t.obj(s).Kind == kind) out.push_back(s);
  }
  return out;
}

}  // namespace xelto::test
