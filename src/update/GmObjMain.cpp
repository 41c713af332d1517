#include "update/GmObjMain.h"

#include <array>

#include "enemies/GmObjEnemy.h"
#include "lib/StepTimer.h"
#include "lib/Wrap.h"
#include "lib/mygamelib1.h"
#include "motion/GmAtari.h"
#include "player/GmObjMy.h"
#include "world/GmObj.h"
#include "world/GmShapes.h"

namespace xelto {

namespace {

using Behaviour = void (*)(GmGame&, TGmObj&);

// The behaviour of each type; the types without one (kKindNone) only take part in the rest of the
// frame update.
struct BehaviourOf {
  GmKind kind;
  Behaviour step;
};
constexpr BehaviourOf kBehaviourRows[] = {
    {kKindShip, GmMyShip},
    {kKindShotMedium, GmMyShot},
    {kKindShotLarge, GmMyShot},
    {kKindShotSmall, GmMyShot},
    {kKindMuzzleFlash, GmMuzzleFlash},
    {kKindDashImage, GmDashImage},
    {kKindExplosion, GmExplosion},
    {kKindSpark, GmSpark},
    {kKindItem, GmPowerItem},
    {kKindLabel, GmPickupLabel},
    {kKindWave, GmEnemyWave},
    {kKindFormation, GmEnemyFormation},
    {kKindHoming, GmEnemyHoming},
    {kKindBullet, GmEnemyBullet},
    {kKindHover, GmEnemyHover},
    {kKindDive, GmEnemyDive},
    {kKindZigzag, GmEnemyZigzag},
    {kKindSpawner, GmEnemySpawner},
    {kKindSine, GmEnemySine},
    {kKindLoop, GmEnemyLoop},
    {kKindArmUpper, GmBossPart},
    {kKindArmLower, GmBossPart},
    {kKindShieldUpper1, GmBossPart},
    {kKindShieldLower1, GmBossPart},
    {kKindShieldUpper2, GmBossPart},
    {kKindShieldLower2, GmBossPart},
    {kKindShieldUpper3, GmBossPart},
    {kKindShieldLower3, GmBossPart},
    {kKindBossCore, GmBoss},
    {kKindMissile, GmBossMissile},
    {kKindSmoke, GmMissileSmoke},
    {kKindBossBullet, GmBossBullet},
};

// The same, indexed by Kind. Every type but kKindNone has its behaviour, and only one.
constexpr std::array<Behaviour, kTypeCount> GmBehaviours = [] {
  std::array<Behaviour, kTypeCount> t{};
  for (const BehaviourOf& row : kBehaviourRows) t[static_cast<size_t>(row.kind)] = row.step;
  return t;
}();
static_assert([] {
  std::array<int32_t, kTypeCount> rows{};
  for (const BehaviourOf& row : kBehaviourRows) ++rows[static_cast<size_t>(row.kind)];
  for (size_t k = 1; k < kTypeCount; ++k) {
    if (rows[k] != 1) return false;
  }
  return rows[kKindNone] == 0;
}());

void SpriteUpdate(GmGame& g, const TGmObj& o) {
  TDDDDSprReg& spr = g.w.GmSprites[static_cast<size_t>(o.Spr)];
  spr.Shape = WrapAdd(o.Shape, o.Anim);
  // An odd blink count hides the sprite for this frame.
  spr.Visible = (o.Flash % 2 != 0) ? 0 : o.Visible;
  spr.X = o.X / 32 - GmShapeWidth(spr.Shape) / 2;
  spr.Y = o.Y / 32 - GmShapeHeight(spr.Shape) / 2;
  spr.Level = o.Pri;
}

void CarryOut(GmGame& g, const TGmEvent& e) {
  if (e.Kind < kCmdFirst) {
    // The loader refuses anything but types 1..32; the check keeps a hand-made table safe too.
    if (e.Kind >= 1 && e.Kind < kTypeCount) {
      GmObjCreate(g, kPoolEnemy, e.Kind, WrapMul(e.X, 32), WrapMul(e.Y, 32), e.Parent, e.Dir, e.VX);
    }
  } else if (e.Kind == kCmdScroll) {
    g.w.GmScrollSpeed = e.X;
  } else if (e.Kind == kCmdFadeMusic) {
    g.svc.MusicStop(2);
  } else if (e.Kind == kCmdBossMusic) {
    g.svc.MusicPlay(kTrackBoss, true);
  }
}

}  // namespace

void GmEventStep(GmGame& g) {
  GmWorld& w = g.w;
  if (!StepTimer(w.GmEventFrame, 15)) return;  // one step of the stage clock every 16 frames
  const int32_t count = g.stage.GmEventCount;
  if (w.GmEventIndex >= count) return;  // every event used: the clock stands still
  // An event whose time the clock has passed never matches, and holds up the rest of the script.
  while (w.GmEventIndex >= 0 && w.GmEventIndex < count && w.GmEventIndex < kMaxEvents &&
         g.stage.GmEvents[static_cast<size_t>(w.GmEventIndex)].Time == w.GmEventTime) {
    CarryOut(g, g.stage.GmEvents[static_cast<size_t>(w.GmEventIndex)]);
    ++w.GmEventIndex;
  }
  w.GmEventTime = WrapAdd(w.GmEventTime, 1);
}

namespace {

// The shots' boxes for the walk of the enemy side, taken when it begins; none again after the
// update, whatever way it ends.
class ShotBoxesFor {
 public:
  explicit ShotBoxesFor(GmGame& g) : g_(g) {}
  ~ShotBoxesFor() { g_.shotBoxes = nullptr; }
  ShotBoxesFor(const ShotBoxesFor&) = delete;
  ShotBoxesFor& operator=(const ShotBoxesFor&) = delete;
  void Take() {
    GmTakeShotBoxes(g_, boxes_);
    g_.shotBoxes = &boxes_;
  }

 private:
  GmGame& g_;
  GmShotBoxes boxes_;
};

}  // namespace

void GmObjMain(GmGame& g) {
  GmWorld& w = g.w;
  GmEventStep(g);
  ShotBoxesFor shotBoxes(g);
  bool enemySide = false;
  w.GmObjCount = 0;
  w.GmSprCount = 0;
  // The live records in rising slot order, the next one looked up afresh after each: an object
  // made on the way in a slot above is met this frame, one in a slot below the next frame.
  for (int32_t s = GmNextTaken(w.GmObjTaken, 0); s >= 0;
       s = s + 1 < kObjSlots ? GmNextTaken(w.GmObjTaken, s + 1) : -1) {
    TGmObj& o = w.GmObjs[static_cast<size_t>(s)];
    if (o.Used == 0) continue;
    ++w.GmObjCount;
    if (o.Kind >= 0 && o.Kind < kTypeCount) {
      if (const Behaviour behave = GmBehaviours[static_cast<size_t>(o.Kind)]) behave(g, o);
    }
    if (o.Used != 0 && o.Spr >= 0 && o.Spr < kSpriteSlots) {
      ++w.GmSprCount;
      SpriteUpdate(g, o);
    }
    // Each of the three runs even if the one before ended the object; each checks for itself.
    if (s >= kEnemySideFirst && !enemySide) {
      enemySide = true;
      shotBoxes.Take();
    }
    if (s >= kEnemySideFirst && o.Used != 0) {
      GmEnemyFire(g, o);
      GmHitPlayer(g, o);
      GmHitByShots(g, o);
    }
    if (o.Used != 0 && GmType(o.Kind).NoCull == 0) GmObjCull(g, o);
    if (o.Flash != 0) o.Flash = WrapSub(o.Flash, 1);
  }
}

void GmEnemyFire(GmGame& g, TGmObj& obj) {
  if (GmOutOfField(obj)) return;  // off the screen an enemy neither fires nor counts
  const TGmObjType& t = GmType(obj.Kind);
  const int32_t pattern = t.FirePattern;
  if (pattern < 1 || pattern > 3) return;
  if (!StepTimer(obj.FireCnt, WrapDiv(WrapMul(t.FireInterval, 10), g.w.GmRank))) return;
  const TGmObj& ship = GmShip(g);
  const int32_t aim = GetDir64(obj.X, obj.Y, ship.X, ship.Y);
  // One, three or five bullets two direction steps apart, centred on the ship.
  const int32_t spread = pattern - 1;
  for (int32_t k = -spread; k <= spread; ++k) GmAimedBullet(g, obj, aim + 2 * k);
}

}  // namespace xelto
