#include "game/Collide.h"

#include <bit>
#include <cstring>

#include "lib/Directions.h"
#include "lib/Wrap.h"
#include "world/Objects.h"
#include "world/Shapes.h"

namespace xelto {

namespace {

constexpr int32_t kLabelTurnedBullet = 4;  // the "100" label
constexpr int32_t kSortBonus = 3;
constexpr int32_t kItemBonus = 4500;
constexpr int32_t kTurnBackScore = 100;
constexpr int32_t kDashKillBonus = 500;

enum class Contact : int32_t { None = 0, Harmful = 1, Item = 2 };

static_assert(kPlayerSideLast < 64, "the shots are looked up in one word of the slot bits");

// The lowest slot in first..last (both within one 64-slot word) whose bit is set in `bits`, -1
// for none.
int32_t FirstTaken(const SlotBits& bits, int32_t first, int32_t last) {
  const auto word = static_cast<size_t>(first / 64);
  const uint64_t above = bits[word] >> (first % 64);
  if (above == 0) return -1;
  const int32_t s = first + std::countr_zero(above);
  return s <= last ? s : -1;
}

// Three explosions, each with a fresh random heading 0..62.
void Explode(Game& g, int32_t x, int32_t y) {
  for (int k = 0; k < 3; ++k) {
    const int32_t r = Random(g.w, 63);
    CreateObject(g, kPoolEnemy, kKindExplosion, x, y, 0, r, 0);
  }
}

void ShipHit(Game& g, GameObject& ship) {
  if (ship.Flash != 0 || g.practice.protectShip) return;  // protected: neither side is affected
  PlaySound(g, kSoundExplosion);
  Explode(g, ship.X, ship.Y);
  ship.Mode = 0;  // back to waiting; the entry restores the protection time
  WorldState& w = g.w;
  if (!g.practice.unlimitedLives) w.shipsLeft = WrapSub(w.shipsLeft, 1);
  if (w.shipsLeft == -1) {
    w.state = kStateOver;
    w.bannerFrames = 0;
    w.shipsLeft = 0;
    DeleteObject(g, ship, false);
    StopMusic(g, 2);
  }
}

// Raises the counter of the item's sort if it is below its limit; false when nothing was raised.
bool PowerUp(GameObject& ship, int32_t sort) {
  auto raise = [](int32_t& counter, int32_t limit) {
    if (counter >= limit) return false;
    ++counter;
    return true;
  };
  switch (sort) {
    case 0: return raise(ship.Weapon(), 3);
    case 1: return raise(ship.Volleys(), 4);
    case 2: return raise(ship.ShotsPerVolley(), 3);
    default: return false;
  }
}

void ItemCollected(Game& g, GameObject& ship, GameObject& item) {
  PlaySound(g, kSoundPowerUp);
  WorldState& w = g.w;
  if (item.Anim == kSortBonus || !PowerUp(ship, item.Anim)) {
    w.score = WrapAdd(w.score, kItemBonus);
    item.Anim = kSortBonus;
  }
  w.score = WrapAdd(w.score, TypeOf(item.Kind).Score);
  CreateObject(g, kPoolEnemy, kKindLabel, item.X, item.Y, 0, item.Anim, 0);
  DeleteObject(g, item, false);
  // A pick-up delays the next shot by a frame.
  ship.FireCooldown() = WrapAdd(ship.FireCooldown(), 1);
}

// The dash afterimage turns an enemy bullet back; its blink guards it for the next 8 frames.
void TurnBack(Game& g, GameObject& bullet) {
  g.w.score = WrapAdd(g.w.score, kTurnBackScore);
  PlaySound(g, kSoundTick);
  bullet.Flash = 8;
  CreateObject(g, kPoolEnemy, kKindLabel, bullet.X, bullet.Y, 0, kLabelTurnedBullet, 0);
  CreateObject(g, kPoolEnemy, kKindSpark, bullet.X, bullet.Y, 0, 0, 0);
  bullet.Dir = WrapAdd(bullet.Dir, 32);
  if (bullet.Dir > 63) bullet.Dir -= 64;
}

void ShotStrikes(Game& g, GameObject& target, GameObject& shot) {
  DeleteObject(g, shot, false);
  CreateObject(g, kPoolEnemy, kKindSpark, shot.X, shot.Y, 0, 0, 0);
  if (target.HP == -1) return;  // indestructible: the shot is simply used up
  target.Flash = 4;
  target.HP = WrapSub(target.HP, TypeOf(shot.Kind).HitPoints);
  if (target.HP > 0) return;
  WorldState& w = g.w;
  w.score = WrapAdd(w.score, WrapMul(TypeOf(target.Kind).Score, w.rank));
  if (shot.Kind == kKindDashImage) w.score = WrapAdd(w.score, kDashKillBonus);
  PlaySound(g, kSoundExplosion);
  Explode(g, target.X, target.Y);
  DeleteObject(g, target, true);
}

}  // namespace

int32_t SpriteWidth(const Game& g, const GameObject& obj) {
  if (obj.Spr < 0 || obj.Spr >= kSpriteSlots) return 0;
  return ShapeWidth(g.w.sprites[static_cast<size_t>(obj.Spr)].Shape);
}

int32_t SpriteHeight(const Game& g, const GameObject& obj) {
  if (obj.Spr < 0 || obj.Spr >= kSpriteSlots) return 0;
  return ShapeHeight(g.w.sprites[static_cast<size_t>(obj.Spr)].Shape);
}

Rect HitBox(const Game& g, const GameObject& obj) {
  const int32_t w = SpriteWidth(g, obj), h = SpriteHeight(g, obj);
  const ObjectType& t = TypeOf(obj.Kind);
  Rect r;
  r.left = obj.X / 32 - w / 2 + t.InsetX;
  r.top = obj.Y / 32 - h / 2 + t.InsetY;
  r.right = r.left + w - 2 * t.InsetX;
  r.bottom = r.top + h - 2 * t.InsetY;
  return r;
}

void HitShip(Game& g, GameObject& obj) {
  GameObject& ship = Ship(g);
  if (ship.Used == 0) return;
  const auto contact = static_cast<Contact>(TypeOf(obj.Kind).Contact);
  if (contact == Contact::None) return;
  const Rect shipBox =
      g.shotBoxes != nullptr && g.shotBoxes->shipTaken ? g.shotBoxes->ship : HitBox(g, ship);
  if (!RectHit(shipBox, HitBox(g, obj), 0, 0)) return;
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
uint64_t Overlapping(const ShotBoxes& b, const Rect& box) {
  uint64_t bits = 0;
  for (size_t s = 0; s < ShotBoxes::kSlots; s += 4) {
    const Lanes4 hit = (Load4(&b.left[s]) < box.right) & (box.left < Load4(&b.right[s])) &
                       (Load4(&b.top[s]) < box.bottom) & (box.top < Load4(&b.bottom[s]));
    for (size_t k = 0; k < 4; ++k) bits |= uint64_t{hit[k] != 0} << (s + k);
  }
  return bits & b.taken;
}

}  // namespace

void HitByShots(Game& g, GameObject& obj) {
  if (obj.HP == 0) return;  // not a target
  const Rect box = HitBox(g, obj);
  const bool isBullet = TypeOf(obj.Kind).Side == 1;
  // Ordinary shots fly through enemy bullets; only the afterimage turns them, and only a bullet
  // that is not blinking yet: a blinking one meets nothing.
  if (isBullet && obj.Flash != 0) return;
  // With the frame's boxes taken, only the shots whose box overlaps the target's are visited
  // (for a bullet, only such afterimages); a live shot without a taken box is visited and tested
  // as it is.
  const ShotBoxes* taken = g.shotBoxes;
  uint64_t only = ~uint64_t{0};
  if (taken != nullptr) {
    // Bullets meet afterimages alone, and most frames have none: no boxes to test then.
    const uint64_t candidates = isBullet ? taken->afterimages : taken->taken;
    only = ~taken->taken | (candidates != 0 ? candidates & Overlapping(*taken, box) : 0);
  }
  // The live shots in rising slot order, the next one looked up afresh after each: a shot used
  // up on the way is passed over, as its record says.
  const auto next = [&](int32_t from) {
    const uint64_t live = g.w.objectsTaken[0] & only & (~uint64_t{0} << from);
    const int32_t s = live == 0 ? -1 : std::countr_zero(live);
    return s >= kPlayerSideFirst && s <= kPlayerSideLast ? s : -1;
  };
  for (int32_t s = next(kPlayerSideFirst); s >= 0; s = s < kPlayerSideLast ? next(s + 1) : -1) {
    GameObject& shot = g.w.objects[static_cast<size_t>(s)];
    // Once the target is gone no shot has anything left to do.
    if (obj.Used == 0 || obj.HP == 0) return;
    if (shot.Used == 0) continue;
    if (isBullet && (shot.Kind != kKindDashImage || obj.Flash != 0)) continue;
    const bool boxTaken = taken != nullptr && ((taken->taken >> s) & 1u) != 0;
    if (!boxTaken && !RectHit(HitBox(g, shot), box, 0, 0)) continue;
    if (isBullet) {
      TurnBack(g, obj);
      continue;
    }
    ShotStrikes(g, obj, shot);
  }
}

void TakeShotBoxes(const Game& g, ShotBoxes& out) {
  out.taken = 0;
  out.afterimages = 0;
  out.ship = HitBox(g, g.w.objects[0]);
  out.shipTaken = true;
  for (int32_t s = FirstTaken(g.w.objectsTaken, kPlayerSideFirst, kPlayerSideLast); s >= 0;
       s = s < kPlayerSideLast ? FirstTaken(g.w.objectsTaken, s + 1, kPlayerSideLast) : -1) {
    const GameObject& shot = g.w.objects[static_cast<size_t>(s)];
    const Rect r = HitBox(g, shot);
    const auto k = static_cast<size_t>(s);
    out.left[k] = r.left, out.top[k] = r.top, out.right[k] = r.right, out.bottom[k] = r.bottom;
    out.taken |= uint64_t{1} << s;
    if (shot.Kind == kKindDashImage) out.afterimages |= uint64_t{1} << s;
  }
}

void Cull(Game& g, GameObject& obj) {
  const int32_t px = obj.X / 32, py = obj.Y / 32;
  const int32_t w = SpriteWidth(g, obj), h = SpriteHeight(g, obj);
  // Four whole shape sizes beyond the edge, measured to the centre.
  if (px < -4 * w || px > kScreenW + 4 * w || py < -4 * h || py > kScreenH + 4 * h) {
    DeleteObject(g, obj, false);
  }
}

bool EdgeHitX(const Game& g, const GameObject& obj) {
  const int32_t nx = WrapAdd(obj.X, obj.VX) / 32;
  const int32_t half = SpriteWidth(g, obj) / 2;
  return nx < half || nx > kScreenW - half;
}

bool EdgeHitY(const Game& g, const GameObject& obj) {
  const int32_t ny = WrapAdd(obj.Y, obj.VY) / 32;
  const int32_t half = SpriteHeight(g, obj) / 2;
  return ny < half || ny > kScreenH - half;
}

}  // namespace xelto
