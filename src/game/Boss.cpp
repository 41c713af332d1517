// The boss: its core with the cycle of attack phases and the death sequence, the eight parts that
// follow the core, the homing missiles and their smoke.
#include <array>

#include "game/Enemies.h"
#include "game/EnemySteps.h"
#include "lib/Directions.h"
#include "lib/StepTimer.h"
#include "lib/Wrap.h"
#include "world/Objects.h"

namespace xelto {

namespace {

// The eight parts, arms and shields, that follow the core.
constexpr int32_t kFirstPartKind = kKindArmUpper;
constexpr int32_t kLastPartKind = kKindShieldLower3;

// Home point of the core between its attacks, in pixels.
constexpr int32_t kHomeX = 280;
constexpr int32_t kHomeY = 130;

// One axis of a part's place relative to the core, in pixels:
//   Sign × (DirX[p] div Swing + Base), or Sign × Base when Swing is 0,
// with p the part's swing phase; div truncates toward zero, also for the negative half of DirX.
struct PartAxis {
  int32_t Sign;
  int32_t Swing;
  int32_t Base;
};
struct PartPlace {
  PartAxis X, Y;
};

// Rows for the parts, kFirstPartKind to kLastPartKind. The upper and lower members of each pair
// mirror each other, so the arms and shields open and close together.
// clang-format off
constexpr std::array<PartPlace, 8> kBossPartOffsets = {{
  //   X: sign swing base    Y: sign swing base
  { {  -1,   0,   76 },     {  -1,   3,   44 } },  // 21 arm, upper
  { {  -1,   0,   76 },     {   1,   3,   45 } },  // 22 arm, lower
  { {  -1,   0,   36 },     {  -1,  12,   38 } },  // 23 shield, upper
  { {  -1,   0,   36 },     {   1,  12,   39 } },  // 24 shield, lower
  { {  -1,   0,    2 },     {  -1,  16,   23 } },  // 25 shield, upper
  { {  -1,   0,    2 },     {   1,  16,   24 } },  // 26 shield, lower
  { {  -1,  16,   10 },     {  -1,   0,   47 } },  // 27 shield, upper
  { {  -1,  16,   10 },     {   1,   0,   48 } },  // 28 shield, lower
}};
// clang-format on

// The offset of one axis in 1/32 pixel.
inline int32_t PartOffset(const PartAxis& a, int32_t phase) {
  const int32_t swing = (a.Swing == 0) ? 0 : DirXAt(phase) / a.Swing;
  return WrapMul(WrapMul(a.Sign, WrapAdd(swing, a.Base)), 32);
}

// Core phases.
constexpr int32_t kModeBuild = 0;
constexpr int32_t kModeEnter = 1;
constexpr int32_t kModeCircle = 2;
constexpr int32_t kModeChase = 3;
constexpr int32_t kModeHome = 4;
constexpr int32_t kModeMissiles = 5;
constexpr int32_t kModePause = 6;
constexpr int32_t kModeRestart = 7;
constexpr int32_t kModeStruck = 8;
constexpr int32_t kModeExploding = 9;
constexpr int32_t kModeEnd = 10;

// A burst of the death sequence: five explosions scattered left of the core's centre, from 64
// pixels above to 63 below. The draws for one explosion come in the order y, direction, x.
void BossBurst(Game& g, const GameObject& obj) {
  PlaySound(g, kSoundExplosion);
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t ry = Random(g.w, 128);
    const int32_t dir = Random(g.w, 63);
    const int32_t rx = Random(g.w, 64);
    CreateObject(g, kPoolEnemy, kKindExplosion, WrapSub(obj.X, rx * 32),
                 WrapAdd(WrapSub(obj.Y, 2048), ry * 32), 0, dir, 0);
  }
}

// The step of the core's current phase. Returns false when the core has removed itself.
bool BossModeStep(Game& g, GameObject& obj) {
  switch (obj.Mode) {
    case kModeBuild:
      obj.Mode = kModeEnter;
      for (int32_t kind = kFirstPartKind; kind <= kLastPartKind; ++kind) {
        CreateObject(g, kPoolEnemy, kind, obj.X, obj.Y, obj.Index, 0, 0);
      }
      break;
    case kModeEnter:
      Add(obj.X, -32);
      if (obj.X < kHomeX * 32) obj.Mode = kModeCircle;
      break;
    case kModeCircle:
      // One pixel along a heading that turns one step every third frame: a small circle.
      if (StepTimer(obj.Cnt, 2)) {
        obj.Dir = WrapAdd(obj.Dir, 1) % 64;
        Add(obj.X, DirXAt(obj.Dir));
        Add(obj.Y, DirYAt(obj.Dir));
      }
      if (StepTimer(obj.Cnt2, 600)) obj.Mode = kModeChase;
      break;
    case kModeChase: {
      const int32_t d = DirToShip(g, obj);
      Add(obj.X, DirXAt(d));
      Add(obj.Y, DirYAt(d));
      if (StepTimer(obj.Cnt2, WrapMul(g.w.rank, 60))) obj.Mode = kModeHome;
      break;
    }
    case kModeHome:
      // Whole pixels per axis, so the sub-pixel part stays and the point is met exactly.
      obj.VX = StepToward(obj.X / 32, kHomeX);
      obj.VY = StepToward(obj.Y / 32, kHomeY);
      if (obj.X / 32 == kHomeX && obj.Y / 32 == kHomeY) obj.Mode = kModeMissiles;
      Add(obj.X, obj.VX * 32);
      Add(obj.Y, obj.VY * 32);
      break;
    case kModeMissiles:
      if (StepTimer(obj.Cnt3, WrapSub(32, g.w.rank))) {
        CreateObject(g, kPoolEnemy, kKindMissile, obj.X, obj.Y, obj.Index, Random(g.w, 63), 0);
      }
      if (StepTimer(obj.Cnt2, WrapMul(g.w.rank, 60))) obj.Mode = kModePause;
      break;
    case kModePause:
      if (StepTimer(obj.Cnt2, 240)) obj.Mode = kModeRestart;
      break;
    case kModeRestart:
      // Every circle after the first starts at heading 0.
      obj.Mode = kModeCircle;
      obj.Cnt = 0;
      obj.Dir = 0;
      break;
    case kModeStruck:
      obj.Flash = 65535;  // odd for ever after: blinks until it is gone
      obj.Mode = kModeExploding;
      obj.Cnt = 0;
      obj.Cnt2 = 0;
      break;
    case kModeExploding:
      if (StepTimer(obj.Cnt, 8)) {
        Add(obj.Cnt2, 1);
        BossBurst(g, obj);
      }
      if (obj.Cnt2 > 32) {
        obj.Cnt = 0;
        obj.Mode = kModeEnd;
        PlaySound(g, kSoundExplosion);
      }
      break;
    case kModeEnd:
      Add(obj.Cnt, 1);
      if (obj.Cnt > 2) {
        DeleteObject(g, obj, false);
        g.w.state = kStateClear;
        g.svc.MusicPlay(kTrackClear, false);
        return false;
      }
      break;
    default: break;
  }
  return true;
}

}  // namespace

void BossCore(Game& g, GameObject& obj) {
  if (!BossModeStep(g, obj)) return;
  if (obj.Mode < kModeStruck) {
    if (StepTimer(obj.Cnt7, RankDiv(g, 200))) {
      CreateObject(g, kPoolEnemy, kKindBullet, obj.X, obj.Y, obj.Index, DirToShip(g, obj), 0);
    }
  }
  // The update that sees the hit points below 32 still fought; the death sequence starts next.
  if (obj.HP < 32 && obj.Mode < kModeStruck) {
    obj.Mode = kModeStruck;
    obj.HP = 0;
  }
}

void BossPart(Game& g, GameObject& obj) {
  const GameObject& core = Slot(g, obj.Parent);
  if (core.Mode == kModeStruck) {
    obj.HP = 0;
    obj.Flash = 65535;
  }
  if (core.Mode == kModeEnd) {
    DeleteObject(g, obj, false);
    return;
  }
  // In the death sequence the parts stay where they are, blinking with the core.
  if (core.Mode > kModeRestart) return;
  if (obj.Kind < kFirstPartKind || obj.Kind > kLastPartKind) return;  // not a part: no place
  const PartPlace& row = kBossPartOffsets[static_cast<size_t>(obj.Kind - kFirstPartKind)];
  obj.X = WrapAdd(core.X, PartOffset(row.X, obj.Cnt));
  obj.Y = WrapAdd(core.Y, PartOffset(row.Y, obj.Cnt));
  if (StepTimer(obj.Cnt2, 1)) obj.Cnt = WrapAdd(obj.Cnt, 1) % 64;
  // The two arms fire a three-way spread, but only while the core circles; the timer runs on
  // meanwhile, so an arm that is due fires in the first circling frame.
  if (obj.Kind != kKindArmUpper && obj.Kind != kKindArmLower) return;
  Add(obj.FireCnt, 1);
  if (obj.FireCnt > RankDiv(g, 300) && core.Mode == kModeCircle) {
    obj.FireCnt = 0;
    int32_t d = DirToShip(g, obj) - 4;
    if (d < 0) d += 64;
    for (int32_t k = 0; k < 3; ++k) {
      CreateObject(g, kPoolEnemy, kKindBossBullet, obj.X, obj.Y, obj.Index, d, 0);
      d += 4;
      if (d > 63) d -= 64;
    }
  }
}

void BossMissile(Game& g, GameObject& obj) {
  // A puff every third frame, 16 pixels behind.
  if (StepTimer(obj.Cnt4, 2)) {
    CreateObject(g, kPoolEnemy, kKindSmoke, WrapSub(obj.X, DirXAt(obj.Dir) * 16),
                 WrapSub(obj.Y, DirYAt(obj.Dir) * 16), 0, 0, 0);
  }
  // It stands still until its first turn at the third frame, then homes for 120 frames.
  Add(obj.Cnt, 1);
  Add(obj.Cnt3, 1);
  if (obj.Cnt > 2 && obj.Cnt3 < 120) {
    obj.Cnt = 0;
    obj.Dir = SteerStep(obj.Dir, DirToShip(g, obj));
    obj.VX = DirXAt(obj.Dir) * 3;
    obj.VY = DirYAt(obj.Dir) * 3;
  }
  Add(obj.X, obj.VX);
  Add(obj.Y, obj.VY);
  obj.Anim = obj.Dir / 4;
}

void MissileSmoke(Game& g, GameObject& obj) {
  if (obj.Mode == 0) {
    obj.Mode = 1;
    // Even, so the puff is drawn at once and then at every other frame.
    obj.Flash = 65536;
  }
  if (StepTimer(obj.Cnt, 16)) {
    Add(obj.Anim, 1);
    if (obj.Anim > 3) DeleteObject(g, obj, false);
  }
}

}  // namespace xelto
