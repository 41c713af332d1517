#include "game/Update.h"

#include <array>
#include <bit>

#include "game/Collide.h"
#include "game/Enemies.h"
#include "game/Ship.h"
#include "lib/Directions.h"
#include "lib/StepTimer.h"
#include "lib/Wrap.h"
#include "world/Objects.h"
#include "world/Shapes.h"

namespace xelto {

namespace {

using Behaviour = void (*)(Game&, GameObject&);

// The behaviour of each type; the types without one (kKindNone) only take part in the rest of the
// frame update.
struct BehaviourOf {
  ObjectKind kind;
  Behaviour step;
};
constexpr BehaviourOf kBehaviourRows[] = {
    {kKindShip, PlayerShip},         {kKindShotMedium, PlayerShot},
    {kKindShotLarge, PlayerShot},    {kKindShotSmall, PlayerShot},
    {kKindMuzzleFlash, MuzzleFlash}, {kKindDashImage, DashImage},
    {kKindExplosion, Explosion},     {kKindSpark, Spark},
    {kKindItem, PowerItem},          {kKindLabel, PickupLabel},
    {kKindWave, WaveEnemy},          {kKindFormation, EnemyFormation},
    {kKindHoming, HomingEnemy},      {kKindBullet, EnemyBullet},
    {kKindHover, HoverEnemy},        {kKindDive, DiveEnemy},
    {kKindZigzag, ZigzagEnemy},      {kKindSpawner, EnemySpawner},
    {kKindSine, SineEnemy},          {kKindLoop, LoopEnemy},
    {kKindArmUpper, BossPart},       {kKindArmLower, BossPart},
    {kKindShieldUpper1, BossPart},   {kKindShieldLower1, BossPart},
    {kKindShieldUpper2, BossPart},   {kKindShieldLower2, BossPart},
    {kKindShieldUpper3, BossPart},   {kKindShieldLower3, BossPart},
    {kKindBossCore, BossCore},       {kKindMissile, BossMissile},
    {kKindSmoke, MissileSmoke},      {kKindBossBullet, BossBullet},
};

// The same, indexed by Kind. Every type but kKindNone has its behaviour, and only one.
constexpr std::array<Behaviour, kTypeCount> kBehaviours = [] {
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

// The lowest slot from `from` on (0 <= from) whose bit is set in `bits`, -1 for none.
int32_t NextTaken(const SlotBits& bits, int32_t from) {
  for (auto word = static_cast<size_t>(from / 64); word < bits.size(); ++word) {
    uint64_t set = bits[word];
    if (word == static_cast<size_t>(from / 64)) set &= ~uint64_t{0} << (from % 64);
    if (set != 0) return static_cast<int32_t>(word * 64) + std::countr_zero(set);
  }
  return -1;
}

void SpriteUpdate(Game& g, const GameObject& o) {
  SpriteSlot& spr = g.w.sprites[static_cast<size_t>(o.Spr)];
  spr.Shape = WrapAdd(o.Shape, o.Anim);
  // An odd blink count hides the sprite for this frame.
  spr.Visible = (o.Flash % 2 != 0) ? 0 : o.Visible;
  spr.X = o.X / 32 - ShapeWidth(spr.Shape) / 2;
  spr.Y = o.Y / 32 - ShapeHeight(spr.Shape) / 2;
  spr.Level = o.Pri;
}

void CarryOut(Game& g, const StageEvent& e) {
  if (e.Kind < kCmdFirst) {
    // The loader refuses anything but types 1..32; the check keeps a hand-made table safe too.
    if (e.Kind >= 1 && e.Kind < kTypeCount) {
      CreateObject(g, kPoolEnemy, e.Kind, WrapMul(e.X, 32), WrapMul(e.Y, 32), e.Parent, e.Dir,
                   e.VX);
    }
  } else if (e.Kind == kCmdScroll) {
    g.w.scrollSpeed = e.X;
  } else if (e.Kind == kCmdFadeMusic) {
    StopMusic(g, 2);
  } else if (e.Kind == kCmdBossMusic) {
    PlayMusic(g, kTrackBoss, true);
  }
}

}  // namespace

void StageStep(Game& g) {
  WorldState& w = g.w;
  if (!StepTimer(w.stageFrame, 15)) return;  // one step of the stage clock every 16 frames
  const int32_t count = g.stage.eventCount;
  if (w.eventIndex >= count) return;  // every event used: the clock stands still
  // An event whose time the clock has passed never matches, and holds up the rest of the script.
  while (w.eventIndex >= 0 && w.eventIndex < count && w.eventIndex < kMaxEvents &&
         g.stage.events[static_cast<size_t>(w.eventIndex)].Time == w.stageClock) {
    CarryOut(g, g.stage.events[static_cast<size_t>(w.eventIndex)]);
    ++w.eventIndex;
  }
  w.stageClock = WrapAdd(w.stageClock, 1);
}

namespace {

// The shots' boxes for the walk of the enemy side, taken when it begins; none again after the
// update, whatever way it ends.
class ShotBoxesFor {
 public:
  explicit ShotBoxesFor(Game& g) : g_(g) {}
  ~ShotBoxesFor() { g_.shotBoxes = nullptr; }
  ShotBoxesFor(const ShotBoxesFor&) = delete;
  ShotBoxesFor& operator=(const ShotBoxesFor&) = delete;
  void Take() {
    TakeShotBoxes(g_, boxes_);
    g_.shotBoxes = &boxes_;
  }

 private:
  Game& g_;
  ShotBoxes boxes_;
};

}  // namespace

void UpdateObjects(Game& g) {
  WorldState& w = g.w;
  StageStep(g);
  ShotBoxesFor shotBoxes(g);
  bool enemySide = false;
  w.objectCount = 0;
  w.spriteCount = 0;
  // The live records in rising slot order, the next one looked up afresh after each: an object
  // made on the way in a slot above is met this frame, one in a slot below the next frame.
  for (int32_t s = NextTaken(w.objectsTaken, 0); s >= 0;
       s = s + 1 < kObjSlots ? NextTaken(w.objectsTaken, s + 1) : -1) {
    GameObject& o = w.objects[static_cast<size_t>(s)];
    if (o.Used == 0) continue;
    ++w.objectCount;
    if (o.Kind >= 0 && o.Kind < kTypeCount) {
      if (const Behaviour behave = kBehaviours[static_cast<size_t>(o.Kind)]) behave(g, o);
    }
    if (o.Used != 0 && o.Spr >= 0 && o.Spr < kSpriteSlots) {
      ++w.spriteCount;
      SpriteUpdate(g, o);
    }
    // Each of the three runs even if the one before ended the object; each checks for itself.
    if (s >= kEnemySideFirst && !enemySide) {
      enemySide = true;
      shotBoxes.Take();
    }
    if (s >= kEnemySideFirst && o.Used != 0) {
      EnemyFire(g, o);
      HitShip(g, o);
      HitByShots(g, o);
    }
    if (o.Used != 0 && TypeOf(o.Kind).NoCull == 0) Cull(g, o);
    if (o.Flash != 0) o.Flash = WrapSub(o.Flash, 1);
  }
}

bool OutOfField(const GameObject& obj) {
  const int32_t px = obj.X / 32, py = obj.Y / 32;
  return px < 0 || px > kScreenW || py < 0 || py > kScreenH;
}

void EnemyFire(Game& g, GameObject& obj) {
  if (OutOfField(obj)) return;  // off the screen an enemy neither fires nor counts
  const ObjectType& t = TypeOf(obj.Kind);
  const int32_t pattern = t.FirePattern;
  if (pattern < 1 || pattern > 3) return;
  if (!StepTimer(obj.FireCnt, WrapDiv(WrapMul(t.FireInterval, 10), g.w.rank))) return;
  const GameObject& ship = Ship(g);
  const int32_t aim = DirectionTo(obj.X, obj.Y, ship.X, ship.Y);
  // One, three or five bullets two direction steps apart, centred on the ship.
  const int32_t spread = pattern - 1;
  for (int32_t k = -spread; k <= spread; ++k) AimedBullet(g, obj, aim + 2 * k);
}

}  // namespace xelto
