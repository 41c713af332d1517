#include "game/Collide.h"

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
    g.svc.MusicStop(2);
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
    case 0: return raise(ship.Cnt6, 3);  // main weapon kind
    case 1: return raise(ship.Cnt3, 4);  // volleys on the screen
    case 2: return raise(ship.Cnt7, 3);  // shots per volley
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
  ship.Cnt2 = WrapAdd(ship.Cnt2, 1);  // a pick-up delays the next shot by a frame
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
  if (!RectHit(HitBox(g, ship), HitBox(g, obj), 0, 0)) return;
  if (contact == Contact::Harmful) {
    ShipHit(g, ship);
  } else if (contact == Contact::Item) {
    ItemCollected(g, ship, obj);
  }
}

void HitByShots(Game& g, GameObject& obj) {
  if (obj.HP == 0) return;  // not a target
  const Rect box = HitBox(g, obj);
  const bool isBullet = TypeOf(obj.Kind).Side == 1;
  for (int32_t s = kPlayerSideFirst; s <= kPlayerSideLast; ++s) {
    GameObject& shot = g.w.objects[static_cast<size_t>(s)];
    if (shot.Used == 0 || obj.Used == 0 || obj.HP == 0) continue;
    // Ordinary shots fly through enemy bullets; only the afterimage turns them, and only a
    // bullet that is not blinking yet. Asked first: most pairs end here, before any box.
    if (isBullet && (shot.Kind != kKindDashImage || obj.Flash != 0)) continue;
    if (!RectHit(HitBox(g, shot), box, 0, 0)) continue;
    if (isBullet) {
      TurnBack(g, obj);
      continue;
    }
    ShotStrikes(g, obj, shot);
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

bool OutOfField(const GameObject& obj) {
  const int32_t px = obj.X / 32, py = obj.Y / 32;
  return px < 0 || px > kScreenW || py < 0 || py > kScreenH;
}

}  // namespace xelto
