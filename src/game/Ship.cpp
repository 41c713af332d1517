#include "game/Ship.h"

#include <algorithm>
#include <array>

#include "game/Collide.h"
#include "lib/Directions.h"
#include "lib/StepTimer.h"
#include "lib/Wrap.h"
#include "world/Objects.h"

namespace xelto {
namespace {

// The ship's phases (its Mode word), as the enemies name theirs.
enum ShipMode : int32_t { kShipWaiting, kShipEntry, kShipControl, kShipDash };

// A new ship waits off the left edge at mid-height, protected, for 61 frames (the counter must
// exceed 60), then flies in at 4 pixels a frame until its centre is past the middle.
constexpr int32_t kWaitX = -1024;
constexpr int32_t kWaitY = 3840;
constexpr int32_t kWaitFrames = 60;
constexpr int32_t kProtection = 180;
constexpr int32_t kEntrySpeed = 128;
constexpr int32_t kEntryEndX = 5120;

// Weapon after every respawn: two volleys on the screen, the small shot, one shot per volley.
constexpr int32_t kStartVolleys = 2;
constexpr int32_t kStartWeapon = 1;
constexpr int32_t kStartShots = 1;

// Steering: 2 pixels a frame across, 1.5 up and down; diagonals are simply both at once.
constexpr int32_t kSteerX = 64;
constexpr int32_t kSteerY = 48;

// A dash lasts 60 frames, leaves an afterimage every third frame, pushes 4 units a frame harder in
// the stick's direction and tops out at 4 pixels a frame.
constexpr int32_t kDashFrames = 60;
constexpr int32_t kDashImageGap = 2;
constexpr int32_t kDashPush = 32;
constexpr int32_t kDashMaxSpeed = 128;

// Holding the button fires every 8 frames; the main shot leaves 24 pixels ahead of the centre.
constexpr int32_t kShotCooldown = 8;
constexpr int32_t kMainShotAhead = 768;
constexpr int32_t kSideShotUp = 2;
constexpr int32_t kSideShotDown = 62;

// The main shot's type by weapon kind 1..3: small, medium, large.
constexpr std::array<int32_t, 4> kMainShotKind = {kKindNone, kKindShotSmall, kKindShotMedium,
                                                  kKindShotLarge};

// ---------------------------------------------------------------------------------------------
// The ship's phases

// Off the screen, re-armed with the first weapon on every frame, so protection only starts to run
// out once the entry begins. The counter may start above 0 after a loss (the shots still flying),
// and each of those shots takes one off as it goes, so the wait is 61 frames once they are gone.
void ShipWait(GameObject& ship) {
  ship.Flash = kProtection;
  ship.X = kWaitX;
  ship.Y = kWaitY;
  ship.VX = 0;
  ship.VY = 0;
  ship.Cnt3 = kStartVolleys;
  ship.Cnt6 = kStartWeapon;
  ship.Cnt7 = kStartShots;
  if (StepTimer(ship.Cnt, kWaitFrames)) ship.Mode = kShipEntry;
}

// Flies in without steering; the same frame's firing check already sees control.
void ShipEntry(GameObject& ship) {
  ship.X = WrapAdd(ship.X, kEntrySpeed);
  if (ship.X > kEntryEndX) ship.Mode = kShipControl;
}

// The stick sets the speed outright. A dash needs movement (after the edges have had their say),
// the dash button, and a button that has been seen released since the last dash began.
void ShipControl(Game& g, GameObject& ship) {
  ship.Anim = 0;
  ship.VX = kSteerX * StickX(g);
  ship.VY = kSteerY * StickY(g);
  if (EdgeHitX(g, ship)) ship.VX = 0;
  if (EdgeHitY(g, ship)) ship.VY = 0;
  const bool dashHeld = Held(g, g.w.dashButton);
  if ((ship.VX != 0 || ship.VY != 0) && dashHeld && ship.Latch == 0) {
    ship.Mode = kShipDash;
    ship.Latch = 1;
    ship.Cnt4 = kDashFrames;
    ship.Cnt5 = 0;
  }
  if (!dashHeld) ship.Latch = 0;
}

// The dash keeps the speed it started with and the stick only pushes it harder or brakes it.
void ShipDash(Game& g, GameObject& ship) {
  ship.Anim = 1;
  if (StepTimer(ship.Cnt5, kDashImageGap)) {
    CreateObject(g, kPoolPlayer, kKindDashImage, ship.X, ship.Y, ship.Index, 0, 0);
  }
  ship.VX = WrapAdd(ship.VX, (kDashPush * StickX(g)) / 8);
  ship.VY = WrapAdd(ship.VY, (kDashPush * StickY(g)) / 8);
  ship.VX = std::clamp(ship.VX, -kDashMaxSpeed, kDashMaxSpeed);
  ship.VY = std::clamp(ship.VY, -kDashMaxSpeed, kDashMaxSpeed);
  ship.Cnt4 -= 1;
  if (ship.Cnt4 <= 0) ship.Mode = kShipControl;
}

// A volley of Cnt7 shots may start only while the shots alive (Cnt) leave room for it within Cnt3
// whole volleys. A ship with no shots per volley has nothing to fire.
bool ShipMayFire(const Game& g, const GameObject& ship) {
  if (ship.Mode < kShipControl || !Held(g, g.w.shotButton) || ship.Cnt7 == 0) return false;
  const int32_t room = WrapDiv(WrapSub(WrapMul(ship.Cnt3, ship.Cnt7), ship.Cnt), ship.Cnt7);
  return room >= 1 && ship.Cnt2 == 0;
}

// The muzzle flash finds its own place ahead of the ship; the volley counts into the shot meter
// whether or not every shot found a free slot.
void ShipFire(Game& g, GameObject& ship) {
  ship.Cnt2 = kShotCooldown;
  CreateObject(g, kPoolEnemy, kKindMuzzleFlash, 0, 0, 0, 0, 0);
  ship.Cnt = WrapAdd(ship.Cnt, ship.Cnt7);
  if (ship.Cnt6 >= 1 && ship.Cnt6 <= 3) {
    CreateObject(g, kPoolPlayer, kMainShotKind[static_cast<size_t>(ship.Cnt6)],
                 WrapAdd(ship.X, kMainShotAhead), ship.Y, ship.Index, 0, 0);
  }
  if (ship.Cnt7 >= 2) {
    CreateObject(g, kPoolPlayer, kKindShotMedium, ship.X, ship.Y, ship.Index, kSideShotUp, 0);
  }
  if (ship.Cnt7 >= 3) {
    CreateObject(g, kPoolPlayer, kKindShotMedium, ship.X, ship.Y, ship.Index, kSideShotDown, 0);
  }
  PlaySound(g, kSoundShot);
}

// Letting go of the button clears the cooldown, so tapping fires as fast as the meter allows.
void ShipCooldown(const Game& g, GameObject& ship) {
  if (!Held(g, g.w.shotButton)) ship.Cnt2 = 0;
  if (ship.Cnt2 != 0) ship.Cnt2 -= 1;
}

// The ship never takes a step that would put it within half its size of an edge.
void ShipMove(const Game& g, GameObject& ship) {
  if (EdgeHitX(g, ship)) ship.VX = 0;
  if (EdgeHitY(g, ship)) ship.VY = 0;
  ship.X = WrapAdd(ship.X, ship.VX);
  ship.Y = WrapAdd(ship.Y, ship.VY);
}

}  // namespace

void PlayerShip(Game& g, GameObject& obj) {
  JoyPoll(g);
  switch (obj.Mode) {
    case kShipWaiting: ShipWait(obj); break;
    case kShipEntry: ShipEntry(obj); break;
    case kShipControl: ShipControl(g, obj); break;
    case kShipDash: ShipDash(g, obj); break;
    default: break;
  }
  if (ShipMayFire(g, obj)) ShipFire(g, obj);
  ShipCooldown(g, obj);
  ShipMove(g, obj);
}

// Shots climb and dive more gently than their direction: x is scaled by 12, y only by 8. They fly
// until they hit something or leave the screen.
void PlayerShot(Game&, GameObject& obj) {
  obj.X = WrapAdd(obj.X, WrapMul(12, DirXAt(obj.Dir)));
  obj.Y = WrapAdd(obj.Y, WrapMul(8, DirYAt(obj.Dir)));
}

// An afterimage stays where the ship left it, for 16 frames.
void DashImage(Game& g, GameObject& obj) {
  obj.Cnt += 1;
  if (obj.Cnt > 16) DeleteObject(g, obj, false);
}

// The flash sits 23 pixels ahead of wherever the ship is this frame (the ship has already moved),
// shows each of its two pictures for 3 frames and is gone on the sixth.
void MuzzleFlash(Game& g, GameObject& obj) {
  const GameObject& ship = Ship(g);
  obj.X = WrapAdd(ship.X, 736);
  obj.Y = ship.Y;
  if (StepTimer(obj.Cnt, 2)) {
    obj.Anim += 1;
    if (obj.Anim > 1) DeleteObject(g, obj, false);
  }
}

// The item's heading turns one step counter-clockwise every 3 frames, so it loops upwards (half
// speed vertically) while drifting a quarter pixel left a frame; its sort changes every 121 frames.
void PowerItem(Game&, GameObject& obj) {
  if (StepTimer(obj.Cnt, 2)) {
    obj.VX = DirXAt(obj.Cnt2);
    obj.VY = DirYAt(obj.Cnt2);
    StepCycle(obj.Cnt2, 63);
  }
  obj.X = WrapSub(obj.X, 8);
  if (StepTimer(obj.Cnt3, 120)) StepCycle(obj.Anim, 3);
  obj.X = WrapAdd(obj.X, obj.VX);
  obj.Y = WrapAdd(obj.Y, obj.VY / 2);
}

// A cloud drifts 2 pixels a frame along its direction through its eight pictures, 3 frames each.
void Explosion(Game& g, GameObject& obj) {
  obj.X = WrapAdd(obj.X, WrapMul(2, DirXAt(obj.Dir)));
  obj.Y = WrapAdd(obj.Y, WrapMul(2, DirYAt(obj.Dir)));
  if (StepTimer(obj.Cnt, 2)) {
    obj.Anim += 1;
    if (obj.Anim > 7) DeleteObject(g, obj, false);
  }
}

// A spark stays put and runs through its six pictures, 2 frames each.
void Spark(Game& g, GameObject& obj) {
  if (StepTimer(obj.Cnt, 1)) {
    obj.Anim += 1;
    if (obj.Anim > 5) DeleteObject(g, obj, false);
  }
}

// The label shows the picture of its number and blinks for 60 frames; the frame update counts the
// blink timer down, and the label goes when it has run out.
void PickupLabel(Game& g, GameObject& obj) {
  if (obj.Mode == 0) {
    obj.Mode = 1;
    obj.Anim = obj.Dir;
    obj.Flash = 60;
  }
  if (obj.Flash == 0) DeleteObject(g, obj, false);
}

}  // namespace xelto
