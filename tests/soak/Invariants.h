// What the object world relies on between any two frames, checked on a whole WorldState: the
// sprite binding, the pools, directions and shapes in range, and the frame counters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "world/World.h"

namespace xelto::test {

// The number of invariants Check tests (for the report of a run).
inline constexpr int32_t kInvariantCount = 9;

// Types that live in the player pool (slots 1..32): the ship's shots and its afterimages.
constexpr bool IsPlayerPoolKind(int32_t kind) {
  return kind == kKindShotMedium || kind == kKindDashImage || kind == kKindShotLarge ||
         kind == kKindShotSmall;
}

// Types whose Dir is a heading, a phase or a frame and so ends up as an index of DirX/DirY or a
// shape offset; the spawner keeps a type there and the label its number.
constexpr bool DirIsDirection(int32_t kind) { return kind != kKindSpawner && kind != kKindLabel; }

inline std::string Slot(int32_t s) { return "slot " + std::to_string(s); }

// `objMainRan` says whether this frame ran the object update (states 1..4); `before` is the
// world as the previous frame left it. Returns the first broken invariant, or "".
inline std::string CheckInvariants(const WorldState& w, const WorldState& before, bool objMainRan) {
  std::array<int32_t, kSpriteSlots> owner;
  owner.fill(-1);
  for (int32_t s = 0; s < kObjSlots; ++s) {
    const GameObject& o = w.objects[static_cast<size_t>(s)];
    if (o.Used > 1) return Slot(s) + ": Used is " + std::to_string(o.Used);
    if (o.Used == 0)
      continue;  // a free record may keep anything (a new game frees them as they are)
    // 1. The record is in its own slot, of a type that exists, in the pool of that type.
    if (o.Index != s) return Slot(s) + ": Index is " + std::to_string(o.Index);
    if (o.Kind < 1 || o.Kind >= kTypeCount) return Slot(s) + ": type " + std::to_string(o.Kind);
    const bool poolOk = s == 0                 ? o.Kind == kKindShip
                        : s <= kPlayerSideLast ? IsPlayerPoolKind(o.Kind)
                                               : o.Kind != kKindShip && !IsPlayerPoolKind(o.Kind);
    if (!poolOk) return Slot(s) + ": type " + std::to_string(o.Kind) + " lies outside its pool";
    // 2. Exactly one sprite slot, owned by nobody else.
    if (o.Spr < 0 || o.Spr >= kSpriteSlots) return Slot(s) + ": sprite " + std::to_string(o.Spr);
    int32_t& who = owner[static_cast<size_t>(o.Spr)];
    if (who >= 0) {
      return "sprite " + std::to_string(o.Spr) + " is shared by slots " + std::to_string(who) +
             " and " + std::to_string(s);
    }
    who = s;
    // 3. An owned sprite slot never reads as free.
    const int32_t level = w.sprites[static_cast<size_t>(o.Spr)].Level;
    if (level < 1 || level > 7) {
      return Slot(s) + ": its sprite " + std::to_string(o.Spr) + " has level " +
             std::to_string(level);
    }
    if (o.Pri < 1 || o.Pri > 7) return Slot(s) + ": priority " + std::to_string(o.Pri);
    // 4. Directions stay inside the 64 steps of the tables.
    if (DirIsDirection(o.Kind) && (o.Dir < 0 || o.Dir > 63)) {
      return Slot(s) + ": type " + std::to_string(o.Kind) + " has direction " +
             std::to_string(o.Dir);
    }
    // 5. A spawner releases only types that exist.
    if (o.Kind == kKindSpawner && (o.Dir < 1 || o.Dir >= kTypeCount)) {
      return Slot(s) + ": spawner of type " + std::to_string(o.Dir);
    }
  }
  for (int32_t k = 0; k < kSpriteSlots; ++k) {
    const SpriteSlot& spr = w.sprites[static_cast<size_t>(k)];
    // 6. A sprite slot no live object owns is free: level 0 (and so never drawn as taken).
    if (owner[static_cast<size_t>(k)] < 0 && spr.Level != 0) {
      return "sprite " + std::to_string(k) + " has level " + std::to_string(spr.Level) +
             " but no live object owns it";
    }
    // 7. Every shape a slot shows has an entry in the shape table.
    if (spr.Level != 0 && spr.Visible && (spr.Shape < 0 || spr.Shape >= kShapeEntries)) {
      return "sprite " + std::to_string(k) + " shows shape " + std::to_string(spr.Shape);
    }
  }
  // 8. The counters of the debug overlay: the frame walk counts each live slot it meets and, of
  // those, each still holding its sprite after its behaviour; objects made in slots already passed
  // are counted the next frame. Without an object update they stand still.
  if (objMainRan) {
    if (w.spriteCount < 0 || w.spriteCount > w.objectCount || w.objectCount > kObjSlots) {
      return "counters OBJ " + std::to_string(w.objectCount) + ", S P " +
             std::to_string(w.spriteCount);
    }
    // The ship lived through the whole frame, so the walk met it with its sprite.
    const GameObject& ship = w.objects[0];
    const GameObject& shipBefore = before.objects[0];
    if (ship.Used && shipBefore.Used && ship.Spr == shipBefore.Spr && w.spriteCount < 1) {
      return "counters leave out the ship";
    }
  } else if (w.state == kStateStart && w.objectCount == 0 && w.spriteCount == 0) {
    // A new game begins with the counters at 0; the ship is counted by its first update.
  } else if (w.objectCount != before.objectCount || w.spriteCount != before.spriteCount) {
    return "counters changed without an object update";
  }
  // 9. The stage cursor stays inside the table.
  if (w.eventIndex < 0 || w.eventIndex > kMaxEvents) {
    return "event cursor " + std::to_string(w.eventIndex);
  }
  return "";
}

}  // namespace xelto::test
