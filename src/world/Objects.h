// The object world's operations: creation and deletion in the pools, and the aimed bullets of
// enemy fire. The frame update that runs the behaviours is one floor up (game/Update.h).
#pragma once

#include <cstdint>

#include "world/Game.h"

namespace xelto {

inline constexpr uint8_t kPoolShip = 0;    // slot 0
inline constexpr uint8_t kPoolPlayer = 1;  // slots 1..32
inline constexpr uint8_t kPoolEnemy = 2;   // slots 33..511

// Creates an object of type `kind` in the lowest free slot of `pool`; the slot number, or -1
// when the pool (or the sprite registry) is full.
int32_t CreateObject(Game& g, uint8_t pool, int32_t kind, int32_t x, int32_t y, int32_t parent,
                     int32_t dir, int32_t vx);

// The slot bits set anew from the records (Used, a sprite's Level), for code that frees records
// directly rather than through DeleteObject (a new game).
void RecountSlots(WorldState& w);

// Ends a live object, with the effects of its type and the parting shot. `byPlayer` is true only
// when a player-side object destroyed it.
void DeleteObject(Game& g, GameObject& obj, bool byPlayer);

// An enemy bullet from the object's centre in direction `dir` (taken modulo 64), its Parent the
// object's slot.
void AimedBullet(Game& g, const GameObject& obj, int32_t dir);
// The aimed bullet that an enemy with a fire pattern leaves behind at ranks above 3.
void PartingShot(Game& g, GameObject& obj);

// The ship: slot 0, live or not (its last position stays after deletion).
inline GameObject& Ship(Game& g) { return g.w.objects[0]; }

// A slot number taken from an object word, as an index; words that name slots are kept in
// 0..511 by everything that writes them.
inline GameObject& Slot(Game& g, int32_t slot) {
  return g.w.objects[static_cast<size_t>(slot) & (kObjSlots - 1)];
}

}  // namespace xelto
