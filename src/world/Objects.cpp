#include "world/Objects.h"

#include "lib/Directions.h"
#include "lib/Wrap.h"

namespace xelto {

namespace {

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

constexpr int32_t WrapDir(int32_t d) { return d & 63; }

}  // namespace

void AimedBullet(Game& g, const GameObject& obj, int32_t dir) {
  CreateObject(g, kPoolEnemy, kKindBullet, obj.X, obj.Y, obj.Index, WrapDir(dir), 0);
}

int32_t CreateObject(Game& g, uint8_t pool, int32_t kind, int32_t x, int32_t y, int32_t parent,
                     int32_t dir, int32_t vx) {
  const SlotRange range = PoolSlots(pool);
  for (int32_t s = range.first; s <= range.last; ++s) {
    GameObject& o = g.w.objects[static_cast<size_t>(s)];
    if (o.Used != 0) continue;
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
    // The sprite slot stays hidden until the object's first sprite update.
    for (int32_t k = 0; k < kSpriteSlots; ++k) {
      SpriteSlot& spr = g.w.sprites[static_cast<size_t>(k)];
      if (spr.Level != 0) continue;
      spr.Shape = 0;
      spr.Visible = 0;
      spr.Level = 1;
      o.Spr = k;
      return s;
    }
    o.Used = 0;
    return -1;
  }
  return -1;
}

void DeleteObject(Game& g, GameObject& obj, bool byPlayer) {
  const int32_t tell = TypeOf(obj.Kind).ParentUse;
  if (tell == kParentShip) {
    // The ship's shot meter counts only the shots still flying.
    GameObject& ship = Slot(g, obj.Parent);
    ship.Cnt = WrapSub(ship.Cnt, 1);
  } else if (tell == kParentFormation) {
    // A formation drops its item where the fifth of its members shot down by the player ended.
    GameObject& formation = Slot(g, obj.Parent);
    if (byPlayer) {
      formation.Cnt3 = WrapAdd(formation.Cnt3, 1);
    } else {
      formation.Cnt4 = WrapAdd(formation.Cnt4, 1);
    }
    if (formation.Cnt3 > 4) CreateObject(g, kPoolEnemy, kKindItem, obj.X, obj.Y, 0, 0, 0);
  }
  PartingShot(g, obj);
  obj.Used = 0;
  obj.Pri = 0;
  obj.HP = 0;
  if (obj.Spr >= 0 && obj.Spr < kSpriteSlots) {
    SpriteSlot& spr = g.w.sprites[static_cast<size_t>(obj.Spr)];
    spr.Visible = 0;
    spr.Level = 0;
  }
  obj.Spr = -1;
}

void PartingShot(Game& g, GameObject& obj) {
  if (g.w.rank <= 3) return;
  const ObjectType& t = TypeOf(obj.Kind);
  if (t.Side != 2 || t.FirePattern == 0) return;
  const GameObject& ship = Ship(g);
  AimedBullet(g, obj, DirectionTo(obj.X, obj.Y, ship.X, ship.Y));
}

}  // namespace xelto
