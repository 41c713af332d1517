#include "motion/GmAtari.h"

#include <bit>
#include <cstring>

#include "lib/Wrap.h"
#include "lib/mygamelib1.h"
#include "world/GmObj.h"
#include "world/GmShapes.h"

namespace xelto {

namespace {

constexpr int32_t kLabelTurnedBullet = 4;  // the "100" label
constexpr int32_t kSortBonus = 3;
constexpr int32_t kItemBonus = 4500;
constexpr int32_t kTurnBackScore = 100;
constexpr int32_t kDashKillBonus = 500;

enum class Contact : int32_t { None = 0, Harmful = 1, Item = 2 };

static_assert(kPlayerSideLast < 64, "the shots are looked up in one word of the slot bits");

// Three explosions, each with a fresh random heading 0..62.
void Explode(GmGame& g, int32_t x, int32_t y) {
  for (int k = 0; k < 3; ++k) {
    const int32_t r = GmRandom(g.w, 63);
    GmObjCreate(g, kPoolEnemy, kKindExplosion, x, y, 0, r, 0);
  }
}

void ShipHit(GmGame& g, TGmObj& ship) {
  if (ship.Flash != 0 || g.practice.protectShip) return;  // protected: neither side is affected
  GmPlaySound(g, kSoundExplosion);
  Explode(g, ship.X, ship.Y);
  ship.Mode = 0;  // back to waiting; the entry restores the protection time
  GmWorld& w = g.w;
  if (!g.practice.unlimitedLives) w.GmLeft = WrapSub(w.GmLeft, 1);
  if (w.GmLeft == -1) {
    w.GmState = kStateOver;
    w.GmStateCnt = 0;
    w.GmLeft = 0;
    GmObjDelete(g, ship, false);
    g.svc.MusicStop(2);
  }
}

// Raises the counter of the item's sort if it is below its limit; false when nothing was raised.
bool PowerUp(TGmObj& ship, int32_t sort) {
  auto raise = [](int32_t& counter, int32_t limit) {
    if (counter >= limit) return false;
    ++counter;
    return true;
  };
  switch (sort) {
    case 0: return raise(ship.Cnt6, 3);  // main weapon kind
    case 1: return raise(ship.Cnt3, 4);  // volleys on the screen
    case 2: return raise(ship.Cnt7, 3);  // shots per volley
    default: return false;
  }
}

void ItemCollected(GmGame& g, TGmObj& ship, TGmObj& item) {
  GmPlaySound(g, kSoundPowerUp);
  GmWorld& w = g.w;
  if (item.Anim == kSortBonus || !PowerUp(ship, item.Anim)) {
    w.GmScore = WrapAdd(w.GmScore, kItemBonus);
    item.Anim = kSortBonus;
  }
  w.GmScore = WrapAdd(w.GmScore, GmType(item.Kind).Score);
  GmObjCreate(g, kPoolEnemy, kKindLabel, item.X, item.Y, 0, item.Anim, 0);
  GmObjDelete(g, item, false);
  ship.Cnt2 = WrapAdd(ship.Cnt2, 1);  // a pick-up delays the next shot by a frame
}

// The dash afterimage turns an enemy bullet back; its blink guards it for the next 8 frames.
void TurnBack(GmGame& g, TGmObj& bullet) {
  g.w.GmScore = WrapAdd(g.w.GmScore, kTurnBackScore);
  GmPlaySound(g, kSoundTick);
  bullet.Flash = 8;
  GmObjCreate(g, kPoolEnemy, kKindLabel, bullet.X, bullet.Y, 0, kLabelTurnedBullet, 0);
  GmObjCreate(g, kPoolEnemy, kKindSpark, bullet.X, bullet.Y, 0, 0, 0);
  bullet.Dir = WrapAdd(bullet.Dir, 32);
  if (bullet.Dir > 63) bullet.Dir -= 64;
}

void ShotStrikes(GmGame& g, TGmObj& target, TGmObj& shot) {
  GmObjDelete(g, shot, false);
  GmObjCreate(g, kPoolEnemy, kKindSpark, shot.X, shot.Y, 0, 0, 0);
  if (target.HP == -1) return;  // indestructible: the shot is simply used up
  target.Flash = 4;
  target.HP = WrapSub(target.HP, GmType(shot.Kind).HitPoints);
  if (target.HP > 0) return;
  GmWorld& w = g.w;
  w.GmScore = WrapAdd(w.GmScore, WrapMul(GmType(target.Kind).Score, w.GmRank));
  if (shot.Kind == kKindDashImage) w.GmScore = WrapAdd(w.GmScore, kDashKillBonus);
  GmPlaySound(g, kSoundExplosion);
  Explode(g, target.X, target.Y);
  GmObjDelete(g, target, true);
}

}  // namespace

int32_t GmSprWidth(const GmGame& g, const TGmObj& obj) {
  if (obj.Spr < 0 || obj.Spr >= kSpriteSlots) return 0;
  return GmShapeWidth(g.w.GmSprites[static_cast<size_t>(obj.Spr)].Shape);
}

int32_t GmSprHeight(const GmGame& g, const TGmObj& obj) {
  if (obj.Spr < 0 || obj.Spr >= kSpriteSlots) return 0;
  return GmShapeHeight(g.w.GmSprites[static_cast<size_t>(obj.Spr)].Shape);
}

Rect GmHitBox(const GmGame& g, const TGmObj& obj) {
  const int32_t w = GmSprWidth(g, obj), h = GmSprHeight(g, obj);
  const TGmObjType& t = GmType(obj.Kind);
  Rect r;
  r.left = obj.X / 32 - w / 2 + t.InsetX;
  r.top = obj.Y / 32 - h / 2 + t.InsetY;
  r.right = r.left + w - 2 * t.InsetX;
  r.bottom = r.top + h - 2 * t.InsetY;
  return r;
}

void GmHitPlayer(GmGame& g, TGmObj& obj) {
  TGmObj& ship = GmShip(g);
  if (ship.Used == 0) return;
  const auto contact = static_cast<Contact>(GmType(obj.Kind).Contact);
  if (contact == Contact::None) return;
  const Rect shipBox =
      g.shotBoxes != nullptr && g.shotBoxes->shipTaken ? g.shotBoxes->ship : GmHitBox(g, ship);
  if (!RectHit(shipBox, GmHitBox(g, obj), 0, 0)) return;
  if (contact == Contact::Harmful) {
    ShipHit(g, ship);
  } else if (contact == Contact::Item) {
    ItemCollected(g, ship, obj);
  }
}

namespace {

using Lanes4 = int32_t __attribute__((vector_size(16)));

Lanes4 Load4(const int32_t* p) {
  Lanes4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The taken boxes that overlap `box` as RectHit with no margin tells, a bit a slot: four boxes
// at a time, without a branch.
uint64_t Overlapping(const GmShotBoxes& b, const Rect& box) {
  uint64_t bits = 0;
  for (size_t s = 0; s < GmShotBoxes::kSlots; s += 4) {
    const Lanes4 hit = (Load4(&b.left[s]) < box.right) & (box.left < Load4(&b.right[s])) &
                       (Load4(&b.top[s]) < box.bottom) & (box.top < Load4(&b.bottom[s]));
    for (size_t k = 0; k < 4; ++k) bits |= uint64_t{hit[k] != 0} << (s + k);
  }
  return bits & b.taken;
}

}  // namespace

void GmHitByShots(GmGame& g, TGmObj& obj) {
  if (obj.HP == 0) return;  // not a target
  const Rect box = GmHitBox(g, obj);
  const bool isBullet = GmType(obj.Kind).Side == 1;
  // Ordinary shots fly through enemy bullets; only the afterimage turns them, and only a bullet
  // that is not blinking yet: a blinking one meets nothing.
  if (isBullet && obj.Flash != 0) return;
  // With the frame's boxes taken, only the shots whose box overlaps the target's are visited
  // (for a bullet, only such afterimages); a live shot without a taken box is visited and tested
  // as it is.
  const GmShotBoxes* taken = g.shotBoxes;
  uint64_t only = ~uint64_t{0};
  if (taken != nullptr) {
    // Bullets meet afterimages alone, and most frames have none: no boxes to test then.
    const uint64_t candidates = isBullet ? taken->afterimages : taken->taken;
    only = ~taken->taken | (candidates != 0 ? candidates & Overlapping(*taken, box) : 0);
  }
  // The live shots in rising slot order, the next one looked up afresh after each: a shot used
  // up on the way is passed over, as its record says.
  const auto next = [&](int32_t from) {
    const uint64_t live = g.w.GmObjTaken[0] & only & (~uint64_t{0} << from);
    const int32_t s = live == 0 ? -1 : std::countr_zero(live);
    return s >= kPlayerSideFirst && s <= kPlayerSideLast ? s : -1;
  };
  for (int32_t s = next(kPlayerSideFirst); s >= 0; s = s < kPlayerSideLast ? next(s + 1) : -1) {
    TGmObj& shot = g.w.GmObjs[static_cast<size_t>(s)];
    // Once the target is gone no shot has anything left to do.
    if (obj.Used == 0 || obj.HP == 0) return;
    if (shot.Used == 0) continue;
    if (isBullet && (shot.Kind != kKindDashImage || obj.Flash != 0)) continue;
    const bool boxTaken = taken != nullptr && ((taken->taken >> s) & 1u) != 0;
    if (!boxTaken && !RectHit(GmHitBox(g, shot), box, 0, 0)) continue;
    if (isBullet) {
      TurnBack(g, obj);
      continue;
    }
    ShotStrikes(g, obj, shot);
  }
}

void GmTakeShotBoxes(const GmGame& g, GmShotBoxes& out) {
  out.taken = 0;
  out.afterimages = 0;
  out.ship = GmHitBox(g, g.w.GmObjs[0]);
  out.shipTaken = true;
  for (int32_t s = GmFirstTaken(g.w.GmObjTaken, kPlayerSideFirst, kPlayerSideLast); s >= 0;
       s = s < kPlayerSideLast ? GmFirstTaken(g.w.GmObjTaken, s + 1, kPlayerSideLast) : -1) {
    const TGmObj& shot = g.w.GmObjs[static_cast<size_t>(s)];
    const Rect r = GmHitBox(g, shot);
    const auto k = static_cast<size_t>(s);
    out.left[k] = r.left, out.top[k] = r.top, out.right[k] = r.right, out.bottom[k] = r.bottom;
    out.taken |= uint64_t{1} << s;
    if (shot.Kind == kKindDashImage) out.afterimages |= uint64_t{1} << s;
  }
}

void GmObjCull(GmGame& g, TGmObj& obj) {
  const int32_t px = obj.X / 32, py = obj.Y / 32;
  const int32_t w = GmSprWidth(g, obj), h = GmSprHeight(g, obj);
  // Four whole shape sizes beyond the edge, measured to the centre.
  if (px < -4 * w || px > kScreenW + 4 * w || py < -4 * h || py > kScreenH + 4 * h) {
    GmObjDelete(g, obj, false);
  }
}

bool GmEdgeHitX(const GmGame& g, const TGmObj& obj) {
  const int32_t nx = WrapAdd(obj.X, obj.VX) / 32;
  const int32_t half = GmSprWidth(g, obj) / 2;
  return nx < half || nx > kScreenW - half;
}

bool GmEdgeHitY(const GmGame& g, const TGmObj& obj) {
  const int32_t ny = WrapAdd(obj.Y, obj.VY) / 32;
  const int32_t half = GmSprHeight(g, obj) / 2;
  return ny < half || ny > kScreenH - half;
}

bool GmOutOfField(const TGmObj& obj) {
  const int32_t px = obj.X / 32, py = obj.Y / 32;
  return px < 0 || px > kScreenW || py < 0 || py > kScreenH;
}

}  // namespace xelto
