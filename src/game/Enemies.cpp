// Enemy bullets, spawners, formations and the six stage enemies.
//
// Every behaviour keeps its whole state in the object's words and runs once per frame from the
// behaviour dispatch. Additions wrap like the game's 32-bit integers, so no stage value can make a
// position or counter overflow into undefined behaviour.
#include "game/Enemies.h"

#include "game/EnemySteps.h"
#include "lib/Directions.h"
#include "lib/StepTimer.h"
#include "lib/Wrap.h"
#include "world/Objects.h"

namespace xelto {

namespace {

// Wave enemy: the wing beat of the formation member, as offsets from its base shape.
constexpr std::array<int32_t, 8> kWaveAnim = {0, 1, 2, 3, 4, 3, 2, 1};
// Hovering enemy: its pulsing core.
constexpr std::array<int32_t, 4> kHoverAnim = {0, 1, 2, 1};
// Zigzag enemy: the spin of its blades, and the courses it takes one after the other, 61 frames
// each: left, left, down-right, left, down-right, and finally due right for good.
constexpr std::array<int32_t, 8> kZigzagAnim = {0, 1, 2, 3, 4, 3, 2, 1};
constexpr std::array<int32_t, 6> kZigzagDirs = {32, 32, 56, 32, 56, 0};

// Both bullet kinds fly straight at rank + 1 pixels per frame (at most 4) and step their shape at
// every fifth update; lastFrame is the highest Anim of the kind.
void BulletStep(Game& g, GameObject& obj, int32_t lastFrame) {
  int32_t s = WrapAdd(g.w.rank, 1);
  if (s > 3) s = 4;
  Add(obj.X, WrapMul(DirXAt(obj.Dir), s));
  Add(obj.Y, WrapMul(DirYAt(obj.Dir), s));
  if (StepTimer(obj.Cnt, 4)) StepCycle(obj.Anim, lastFrame);
}

// The entry for a step counter. The behaviours keep their counters inside the table; reading
// modulo its size keeps a hand-set word from reaching past it.
template <size_t N>
constexpr int32_t TableAt(const std::array<int32_t, N>& table, int32_t i) {
  return table[static_cast<uint32_t>(i) % N];
}

}  // namespace

int32_t SteerStep(int32_t d, int32_t a) {
  const int32_t diff = WrapSub(a, d);
  // The shorter way round; a target exactly opposite is always approached downwards.
  if (diff < 0) {
    d = (WrapAbs(diff) > 32) ? WrapAdd(d, 1) : WrapSub(d, 1);
  } else if (diff > 0) {
    d = (WrapAbs(diff) < 32) ? WrapAdd(d, 1) : WrapSub(d, 1);
  }
  if (d < 0) d = WrapAdd(d, 64);
  if (d > 63) d = WrapSub(d, 64);
  return d;
}

void EnemyBullet(Game& g, GameObject& obj) { BulletStep(g, obj, 7); }

void BossBullet(Game& g, GameObject& obj) { BulletStep(g, obj, 2); }

void EnemySpawner(Game& g, GameObject& obj) {
  // Parent is the release interval minus one, Dir the type released, VX the releases minus one.
  if (!StepTimer(obj.Cnt, obj.Parent)) return;
  // A type outside the table is never created; the release still counts.
  if (obj.Dir >= 1 && obj.Dir < kTypeCount) {
    CreateObject(g, kPoolEnemy, obj.Dir, obj.X, obj.Y, 0, 32, 0);
  }
  Add(obj.Cnt2, 1);
  if (obj.Cnt2 > obj.VX) DeleteObject(g, obj, false);
}

void EnemyFormation(Game& g, GameObject& obj) {
  // Members report their end into Cnt3 (shot down) and Cnt4 (any other end). Once all five have
  // ended the formation goes; the release step below then finds it released and does nothing.
  if (WrapAdd(obj.Cnt3, obj.Cnt4) > 4) DeleteObject(g, obj, false);
  if (obj.Mode != kFormationReleasing) return;
  if (StepTimer(obj.Cnt, 32)) {
    CreateObject(g, kPoolEnemy, kKindWave, obj.X, obj.Y, obj.Index, 32, 0);
    Add(obj.Cnt2, 1);
    if (obj.Cnt2 > 4) obj.Mode = kFormationReleased;
  }
}

void WaveEnemy(Game&, GameObject& obj) {
  // One pixel left per frame; the vertical speed follows the sine in DirY, one phase step every
  // three frames.
  obj.VX = -32;
  obj.VY = DirYAt(obj.Dir);
  Add(obj.X, obj.VX);
  Add(obj.Y, obj.VY);
  if (StepTimer(obj.Cnt, 2)) StepCycle(obj.Dir, 63);
  if (StepTimer(obj.Cnt2, 4)) {
    obj.Anim = TableAt(kWaveAnim, obj.Cnt3);
    StepCycle(obj.Cnt3, 7);
  }
}

void HomingEnemy(Game& g, GameObject& obj) {
  // The stage's VX carries it for four frames; then it turns one step toward the ship every fifth
  // frame at two pixels per frame, and after 600 frames it stops turning.
  Add(obj.Cnt, 1);
  Add(obj.Cnt3, 1);
  if (obj.Cnt > 4 && obj.Cnt3 < 600) {
    obj.Cnt = 0;
    obj.Dir = SteerStep(obj.Dir, DirToShip(g, obj));
    obj.VX = WrapMul(DirXAt(obj.Dir), 2);
    obj.VY = WrapMul(DirYAt(obj.Dir), 2);
  }
  Add(obj.X, obj.VX);
  Add(obj.Y, obj.VY);
  obj.Anim = obj.Dir / 4;  // one picture per four headings
}

void HoverEnemy(Game&, GameObject& obj) {
  switch (obj.Mode) {
    case kHoverEnter:  // from the right until its centre is left of x 240
      Add(obj.X, -32);
      if (obj.X / 32 < 240) obj.Mode = kHoverSwing;
      break;
    case kHoverSwing:  // up and down for 601 frames, the phase running backwards through DirY
      if (StepTimer(obj.Cnt2, 4)) StepCycle(obj.Dir, 63);
      Add(obj.Y, DirYAt(WrapSub(63, obj.Dir)));
      Add(obj.Cnt5, 1);
      if (obj.Cnt5 > 600) obj.Mode = kHoverLeave;
      break;
    case kHoverLeave:  // to the left
      Add(obj.X, -64);
      break;
    default: break;
  }
  if (StepTimer(obj.Cnt3, 2)) {
    obj.Anim = TableAt(kHoverAnim, obj.Cnt4);
    StepCycle(obj.Cnt4, 3);
  }
}

void DiveEnemy(Game& g, GameObject& obj) {
  obj.VX = -48;
  // Once, on passing x 240 (before this frame's move), it takes the vertical part of the aim.
  if (obj.X / 32 < 240 && obj.Mode == kDiveLevel) {
    obj.Mode = kDiveAimed;
    obj.VY = DirYAt(DirToShip(g, obj));
  }
  Add(obj.X, obj.VX);
  Add(obj.Y, obj.VY);
  if (StepTimer(obj.Cnt, 2)) StepCycle(obj.Anim, 1);
}

void ZigzagEnemy(Game&, GameObject& obj) {
  if (StepTimer(obj.Cnt, 60)) {
    const int32_t d = TableAt(kZigzagDirs, obj.Cnt2);
    obj.VX = DirXAt(d);
    obj.VY = DirYAt(d);
    Add(obj.Cnt2, 1);
    if (obj.Cnt2 > 5) obj.Cnt2 = 5;  // the last course is kept for good
  }
  Add(obj.X, obj.VX);
  Add(obj.Y, obj.VY);
  if (StepTimer(obj.Cnt3, 4)) {
    obj.Anim = TableAt(kZigzagAnim, obj.Cnt4);
    StepCycle(obj.Cnt4, 7);
  }
}

void SineEnemy(Game&, GameObject& obj) {
  // One pixel left per frame on a vertical wave of 128 frames.
  Add(obj.X, -32);
  if (StepTimer(obj.Cnt2, 1)) StepCycle(obj.Dir, 63);
  Add(obj.Y, DirYAt(obj.Dir));
  if (StepTimer(obj.Cnt, 2)) StepCycle(obj.Anim, 1);
}

void LoopEnemy(Game& g, GameObject& obj) {
  switch (obj.Mode) {
    case kLoopStraight:  // Cnt3 counts only these frames, so at most four loops start
      Add(obj.Cnt, 1);
      Add(obj.Cnt3, 1);
      if (obj.Cnt > 120 && obj.Cnt3 < 600) {
        obj.Cnt = 0;
        obj.Mode = kLoopSpin;
      }
      Add(obj.X, DirXAt(obj.Dir));
      Add(obj.Y, DirYAt(obj.Dir));
      break;
    case kLoopSpin:  // one full turn in place, then note where the ship is
      obj.Dir = WrapAdd(obj.Dir, 1) % 64;
      if (StepTimer(obj.Cnt, 63)) {
        obj.Cnt2 = DirToShip(g, obj);
        obj.Mode = kLoopFaceShip;
      }
      break;
    case kLoopFaceShip:  // keeps turning the same way until facing the noted direction
      if (obj.Dir == obj.Cnt2) {
        obj.Mode = kLoopStraight;
      } else {
        obj.Dir = WrapAdd(obj.Dir, 1) % 64;
      }
      break;
    default: break;
  }
  obj.Anim = obj.Dir / 4;
}

}  // namespace xelto
