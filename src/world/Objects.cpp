/*
 * Creates and deletes objects, each with a sprite, in tables of fixed size. The bit sets
 * objectsTaken and spritesTaken mirror the records' Used and Level, so a free slot is found by
 * words of 64 instead of record by record. CreateObject and DeleteObject change record and bit
 * together; code that changes the records directly must call RecountSlots afterwards, or the
 * search goes by stale bits. Deleting an object can itself create others, an item or a last
 * bullet.
 */
#include "world/Objects.h"

#include <bit>

#include "lib/Directions.h"
#include "lib/Wrap.h"

namespace xelto {

namespace {

// Both ends belong to the range; first > last means it is empty.
struct SlotRange {
  int32_t first, last;
};

constexpr SlotRange PoolSlots(uint8_t pool) {
  switch (pool) {
    case kPoolShip: return {0, 0};
    case kPoolPlayer: return {kPlayerSideFirst, kPlayerSideLast};
    case kPoolEnemy: return {kEnemySideFirst, kObjSlots - 1};
    default: return {1, 0};  // no such pool: nothing to search
  }
}

// Masking also brings negative directions into 0..63: -1 becomes 63, and 64 becomes 0.
constexpr int32_t WrapDir(int32_t d) { return d & 63; }

// The lowest slot in first..last whose bit is clear, -1 for none.
int32_t FirstFree(const SlotBits& taken, int32_t first, int32_t last) {
  if (first > last) return -1;
  for (auto word = static_cast<size_t>(first / 64); word <= static_cast<size_t>(last / 64);
       ++word) {
    uint64_t free = ~taken[word];
    // Hides the slots below `first` in its own word. For first = 33, bits 0..32 are cleared, so an
    // enemy never lands in the ship's or the player's slots.
    if (word == static_cast<size_t>(first / 64)) free &= ~uint64_t{0} << (first % 64);
    if (free == 0) continue;
    const int32_t s = static_cast<int32_t>(word * 64) + std::countr_zero(free);
    // The lowest free bit may lie past the range. With slots 1..32 full and 33 free, a search of
    // 1..32 finds 33 and returns -1.
    return s <= last ? s : -1;
  }
  return -1;
}

void SetBit(SlotBits& bits, int32_t s, bool on) {
  const uint64_t bit = uint64_t{1} << (s % 64);
  uint64_t& word = bits[static_cast<size_t>(s / 64)];
  word = on ? word | bit : word & ~bit;
}

}  // namespace

void RecountSlots(WorldState& w) {
  w.objectsTaken.fill(0);
  w.spritesTaken.fill(0);
  for (int32_t s = 0; s < kObjSlots; ++s) {
    SetBit(w.objectsTaken, s, w.objects[static_cast<size_t>(s)].Used != 0);
    SetBit(w.spritesTaken, s, w.sprites[static_cast<size_t>(s)].Level != 0);
  }
}

void AimedBullet(Game& g, const GameObject& obj, int32_t dir) {
  CreateObject(g, kPoolEnemy, kKindBullet, obj.X, obj.Y, obj.Index, WrapDir(dir), 0);
}

int32_t CreateObject(Game& g, uint8_t pool, int32_t kind, int32_t x, int32_t y, int32_t parent,
                     int32_t dir, int32_t vx) {
  const SlotRange range = PoolSlots(pool);
  // The first free record of the pool, in rising slot order.
  const int32_t s = FirstFree(g.w.objectsTaken, range.first, range.last);
  if (s < 0) return -1;
  GameObject& o = g.w.objects[static_cast<size_t>(s)];
  // A slot is used again and again, so the fields are set anew here, lest the last occupant's
  // counters and modes carry over.
  o.Index = s;
  o.Parent = parent;
  o.Used = 1;
  o.Kind = kind;
  o.Mode = o.Latch = 0;
  o.Work1 = o.Work2 = o.Work3 = o.Work4 = o.Work5 = o.Work6 = 0;
  o.Cnt = o.Cnt2 = o.Cnt3 = o.Cnt4 = o.Cnt5 = o.Cnt6 = o.Cnt7 = 0;
  o.FireCnt = 0;
  o.Anim = 0;
  o.Spr = -1;
  o.X = x;
  o.Y = y;
  o.VX = vx;
  o.VY = 0;
  o.Dir = dir;
  o.Visible = 1;
  o.Flash = 0;
  const ObjectType& t = TypeOf(kind);
  o.Shape = t.BaseShape;
  o.HP = t.HitPoints;
  o.Pri = t.Priority;
  // The first free sprite slot; it stays hidden until the object's first sprite update.
  const int32_t k = FirstFree(g.w.spritesTaken, 0, kSpriteSlots - 1);
  if (k < 0) {
    // Neither bit has been set yet, so clearing Used is all it takes to give the record back.
    o.Used = 0;
    return -1;
  }
  SpriteSlot& spr = g.w.sprites[static_cast<size_t>(k)];
  spr.Shape = 0;
  spr.Visible = 0;
  spr.Level = 1;
  o.Spr = k;
  SetBit(g.w.objectsTaken, s, true);
  SetBit(g.w.spritesTaken, k, true);
  return s;
}

void DeleteObject(Game& g, GameObject& obj, bool byPlayer) {
  const int32_t tell = TypeOf(obj.Kind).ParentUse;
  if (tell == kParentShip) {
    // The ship's shot meter counts only the shots still flying.
    GameObject& ship = Slot(g, obj.Parent);
    ship.ShotMeter() = WrapSub(ship.ShotMeter(), 1);
  } else if (tell == kParentFormation) {
    // A formation drops its item where the fifth of its members shot down by the player ended.
    GameObject& formation = Slot(g, obj.Parent);
    if (byPlayer) {
      // The test below sees the new count: the fifth member shot down raises it from 4 to 5 and
      // creates the item.
      formation.MembersDown() = WrapAdd(formation.MembersDown(), 1);
    } else {
      formation.MembersLost() = WrapAdd(formation.MembersLost(), 1);
    }
    if (formation.MembersDown() > 4) CreateObject(g, kPoolEnemy, kKindItem, obj.X, obj.Y, 0, 0, 0);
  }
  // Runs while obj still holds its slot and sprite, so a new object cannot overwrite the record
  // being read. It also means that a full pool yields no bullet, although a slot is about to come
  // free.
  PartingShot(g, obj);
  obj.Used = 0;
  obj.Pri = 0;
  obj.HP = 0;
  // The bit is cleared only if obj is the table's own record for that slot; a copy with the same
  // Index leaves it alone.
  if (obj.Index >= 0 && obj.Index < kObjSlots &&
      &g.w.objects[static_cast<size_t>(obj.Index)] == &obj) {
    SetBit(g.w.objectsTaken, obj.Index, false);
  }
  if (obj.Spr >= 0 && obj.Spr < kSpriteSlots) {
    SpriteSlot& spr = g.w.sprites[static_cast<size_t>(obj.Spr)];
    spr.Visible = 0;
    spr.Level = 0;
    SetBit(g.w.spritesTaken, obj.Spr, false);
  }
  // Forgets the sprite, so that a second deletion cannot free a slot which by then belongs to
  // another object.
  obj.Spr = -1;
}

void PartingShot(Game& g, GameObject& obj) {
  // Rank 3 leaves no bullet, rank 4 does.
  if (g.w.rank <= 3) return;
  const ObjectType& t = TypeOf(obj.Kind);
  if (t.Side != 2 || t.FirePattern == 0) return;
  const GameObject& ship = Ship(g);
  AimedBullet(g, obj, DirectionTo(obj.X, obj.Y, ship.X, ship.Y));
}

}  // namespace xelto
