// The object array: pools, the lowest-free-slot rule, the sprite binding, deletion effects, the
// frame walk and enemy fire.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/Collide.h"
#include "lib/Directions.h"
#include "world/Objects.h"

namespace xelto {
namespace {

using test::World;

// Builds a small World for each case, puts objects or stage events in it, calls one step of the
// game directly and checks the records, sprite slots and counters it leaves. Objects live in one
// array: slot 0 for the ship, 1 to 32 for the player's pool and 33 to 511 for the enemies, so the
// first enemy made in a fresh World is expected at 33. Positions and speeds are in 1/32 pixel,
// hence the factors of 32. Directions run from 0 to 63, with 32 pointing left.
constexpr int32_t kNoBehaviour = 33;  // a number outside the type table: no behaviour, no fire

// Fills the pools one after another. A full pool answers -1 and does not spill into the next one,
// even while that one still has room.
TEST(Pools, EachPoolTakesItsLowestFreeSlot) {
  World t;
  EXPECT_EQ(CreateObject(t.g, kPoolShip, kKindShip, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(CreateObject(t.g, kPoolShip, kKindShip, 0, 0, 0, 0, 0),
            -1);  // the ship's slot is taken
  for (int32_t s = 1; s <= 32; ++s) {
    EXPECT_EQ(CreateObject(t.g, kPoolPlayer, kKindShotMedium, 0, 0, 0, 0, 0), s);
  }
  EXPECT_EQ(CreateObject(t.g, kPoolPlayer, kKindShotMedium, 0, 0, 0, 0, 0), -1);
  for (int32_t s = 33; s <= 511; ++s) {
    EXPECT_EQ(CreateObject(t.g, kPoolEnemy, kKindSpark, 0, 0, 0, 0, 0), s);
  }
  EXPECT_EQ(CreateObject(t.g, kPoolEnemy, kKindSpark, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(CreateObject(t.g, 3, kKindSpark, 0, 0, 0, 0, 0), -1);  // no such pool

  // A freed slot is the lowest again; so is its sprite slot.
  DeleteObject(t.g, t.obj(40), false);
  // Nothing was freed before this, so sprite slots were handed out in step with object slots and
  // object 40 holds sprite 40. Level 0 marks a sprite slot as free.
  const int32_t freedSprite = 40;
  EXPECT_EQ(t.w.sprites[freedSprite].Level, 0);
  EXPECT_EQ(CreateObject(t.g, kPoolEnemy, kKindSpark, 0, 0, 0, 0, 0), 40);
  EXPECT_EQ(t.obj(40).Spr, freedSprite);
}

TEST(Pools, CreationFillsTheRecordFromTheTypeTable) {
  World t;
  // The record is taken before the object exists, so that stale values can be planted in the slot
  // the creation will use.
  GameObject& o = t.obj(33);
  o.Cnt5 = 77;  // left over from an earlier object
  o.Work3 = 9;
  ASSERT_EQ(CreateObject(t.g, kPoolEnemy, kKindHover, 320 * 32, 100 * 32, 7, 12, -40), 33);
  EXPECT_EQ(o.Index, 33);
  EXPECT_EQ(o.Parent, 7);
  EXPECT_EQ(o.Kind, kKindHover);
  // Shape, HP and Pri are not among the arguments: they come from the table entry for the kind.
  // Parent, Dir and VX are the last three arguments.
  EXPECT_EQ(o.Shape, 57);
  EXPECT_EQ(o.HP, 48);
  EXPECT_EQ(o.Pri, 4);
  EXPECT_EQ(o.Dir, 12);
  EXPECT_EQ(o.VX, -40);
  EXPECT_EQ(o.VY, 0);
  EXPECT_EQ(o.Cnt5, 0);
  EXPECT_EQ(o.Work3, 0);
  EXPECT_EQ(o.Visible, 1);
  // The sprite slot is taken but shows nothing until the first sprite update.
  const SpriteSlot& spr = t.w.sprites[static_cast<size_t>(o.Spr)];
  EXPECT_EQ(spr.Level, 1);
  EXPECT_EQ(spr.Visible, 0);
  EXPECT_EQ(spr.Shape, 0);
}

TEST(Deletion, ShotsReportToTheShipEvenAfterItIsGone) {
  World t;
  GameObject& ship = t.create(kPoolShip, kKindShip, 0, 0);
  GameObject& shot = t.create(kPoolPlayer, kKindShotSmall, 0, 0, 0);
  // The meter is set by hand. The shot's parent is slot 0, so deleting the shot lowers the count
  // in that record although the ship is already deleted.
  ship.ShotMeter() = 1;
  DeleteObject(t.g, ship, false);
  DeleteObject(t.g, shot, false);
  EXPECT_EQ(t.obj(0).ShotMeter(), 0);
  EXPECT_EQ(shot.Used, 0);
  EXPECT_EQ(shot.Pri, 0);
  EXPECT_EQ(shot.HP, 0);
  EXPECT_EQ(shot.Spr, -1);
  EXPECT_EQ(shot.X, 0);  // everything else stays until the slot is used again
  EXPECT_EQ(shot.Kind, kKindShotSmall);
}

TEST(Deletion, TheFifthMemberShotDownDropsTheItem) {
  World t;
  const GameObject& formation = t.create(kPoolEnemy, kKindFormation, 400 * 32, 100 * 32);
  for (int k = 0; k < 5; ++k) {
    GameObject& m = t.create(kPoolEnemy, kKindWave, (100 + k) * 32, 50 * 32, formation.Index, 32);
    DeleteObject(t.g, m, true);
    // Checked after each loss, so an item that came too early would fail as well.
    EXPECT_EQ(t.liveOfKind(kKindItem), k == 4 ? 1 : 0) << k;
  }
  EXPECT_EQ(formation.MembersDown(), 5);
  // The item appears where the fifth member was.
  for (const GameObject& o : t.w.objects) {
    if (o.Used && o.Kind == kKindItem) {
      EXPECT_EQ(o.X, 104 * 32);
      EXPECT_EQ(o.Y, 50 * 32);
    }
  }
}

TEST(Deletion, AnEscapedMemberMeansNoItem) {
  World t;
  const GameObject& formation = t.create(kPoolEnemy, kKindFormation, 400 * 32, 100 * 32);
  for (int k = 0; k < 5; ++k) {
    GameObject& m = t.create(kPoolEnemy, kKindWave, 0, 0, formation.Index, 32);
    // The last argument tells a member shot down (true) from one that got away (false). Here the
    // third one escapes, which leaves four down and one lost.
    DeleteObject(t.g, m, k != 2);
  }
  EXPECT_EQ(formation.MembersDown(), 4);
  EXPECT_EQ(formation.MembersLost(), 1);
  EXPECT_EQ(t.liveOfKind(kKindItem), 0);
}

TEST(Deletion, PartingShotOnlyAboveRankThreeAndOnlyFromFiringEnemies) {
  struct Case {
    int32_t rank, kind, bullets;
  };
  const Case cases[] = {{3, kKindHoming, 0}, {4, kKindHoming, 1},  {99, kKindWave, 1},
                        {4, kKindBullet, 0}, {4, kKindSpawner, 0}, {4, kKindBossCore, 0},
                        {4, kKindSmoke, 0},  {4, kKindArmUpper, 0}};
  for (const Case& c : cases) {
    World t(c.rank);
    t.create(kPoolShip, kKindShip, 160 * 32, 120 * 32);
    GameObject& e = t.create(kPoolEnemy, c.kind, 300 * 32, 120 * 32);
    // Kept from before the deletion, so the checks below do not depend on what it leaves in the
    // record.
    const int32_t slot = e.Index;
    DeleteObject(t.g, e, false);
    EXPECT_EQ(t.liveOfKind(kKindBullet), c.bullets) << c.rank << " " << c.kind;
    if (c.bullets) {
      // Aimed at the ship (due left), never in the deleted object's own slot.
      const GameObject& b = t.obj(slot + 1);
      // The bullet sits one slot higher because the dying object still holds its own slot while
      // the bullet is made.
      EXPECT_EQ(b.Kind, kKindBullet);
      EXPECT_EQ(b.Dir, 32);
      EXPECT_EQ(b.Parent, slot);
    }
  }
}

TEST(FrameWalk, SpriteFollowsTheObjectAndBlinksOnOddFlash) {
  World t;
  // X is 3205, and 3205 / 32 gives 100. Y is -325, which gives -10 when cut toward zero; a right
  // shift would give -11 and put the sprite one pixel too high. Half the shape, 8 pixels, is then
  // taken off both.
  GameObject& o = t.create(kPoolEnemy, kNoBehaviour, 100 * 32 + 5, -(10 * 32 + 5));
  o.Shape = 49;  // a 16 x 16 shape
  o.Pri = 3;
  o.Flash = 3;
  UpdateObjects(t.g);
  const SpriteSlot& spr = t.w.sprites[static_cast<size_t>(o.Spr)];
  EXPECT_EQ(spr.Shape, 49);
  EXPECT_EQ(spr.X, 100 - 8);
  EXPECT_EQ(spr.Y, -10 - 8);  // truncation toward zero
  EXPECT_EQ(spr.Level, 3);
  EXPECT_EQ(spr.Visible, 0);  // Flash 3 hides, then counts down to 2
  EXPECT_EQ(o.Flash, 2);
  UpdateObjects(t.g);
  EXPECT_EQ(spr.Visible, 1);
  EXPECT_EQ(o.Flash, 1);
  EXPECT_EQ(t.w.objectCount, 1);
  EXPECT_EQ(t.w.spriteCount, 1);
}

TEST(FrameWalk, NegativeOddFlashAlsoHides) {
  World t;
  GameObject& o = t.create(kPoolEnemy, kNoBehaviour, 0, 0);
  // In C++ -3 % 2 is -1, so a test for a remainder of 1 would miss this case. The count also goes
  // on down from a negative value instead of stopping.
  o.Flash = -3;
  UpdateObjects(t.g);
  EXPECT_EQ(t.w.sprites[static_cast<size_t>(o.Spr)].Visible, 0);
  EXPECT_EQ(o.Flash, -4);
}

TEST(FrameWalk, EmptyWorldCountsNothing) {
  World t;
  // Stale counts, to show that the walk starts them from zero even when it finds no object.
  t.w.objectCount = 9;
  t.w.spriteCount = 9;
  UpdateObjects(t.g);
  EXPECT_EQ(t.w.objectCount, 0);
  EXPECT_EQ(t.w.spriteCount, 0);
}

TEST(EventStep, AnEventAtTimeTIsCarriedOutInThe16TimesTPlusOnethCall) {
  World t;
  t.stage.eventCount = 3;
  t.stage.events[0] = {0, 6, 100, 100, 0, 0, 0};
  t.stage.events[1] = {2, 6, 110, 100, 0, 0, 0};
  t.stage.events[2] = {2, 1000, 7, 0, 0, 0, 0};
  t.w.scrollSpeed = 4;
  for (int call = 1; call <= 48; ++call) {
    StageStep(t.g);
    // The clock moves once in 16 calls, and events are matched before it moves. Time 0 therefore
    // comes out in call 16 and time 2 in call 48, where both events of that time run together and
    // the index goes from 1 to 3.
    const int32_t expected = call < 16 ? 0 : call < 48 ? 1 : 3;
    ASSERT_EQ(t.w.eventIndex, expected) << call;
  }
  EXPECT_EQ(t.w.scrollSpeed, 7);
  EXPECT_EQ(t.w.stageClock, 3);
  // Equal times come out in file order, in rising slots.
  EXPECT_EQ(t.obj(33).X, 100 * 32);
  EXPECT_EQ(t.obj(34).X, 110 * 32);
}

TEST(EventStep, ATimeLowerThanTheClockStopsTheScript) {
  World t;
  t.stage.eventCount = 3;
  t.stage.events[0] = {1, 1000, 2, 0, 0, 0, 0};
  // By the time this event is next, the clock has already passed 0. Events wait for an equal time,
  // so it never runs, and it also holds back the one for time 5 behind it.
  t.stage.events[1] = {0, 1000, 3, 0, 0, 0, 0};
  t.stage.events[2] = {5, 1000, 9, 0, 0, 0, 0};
  for (int call = 0; call < 16 * 20; ++call) StageStep(t.g);
  EXPECT_EQ(t.w.eventIndex, 1);
  EXPECT_EQ(t.w.scrollSpeed, 2);
  EXPECT_EQ(t.w.stageClock, 20);  // the clock goes on
}

TEST(EventStep, EmptyScriptNeverAdvancesTheClock) {
  World t;
  for (int call = 0; call < 100; ++call) StageStep(t.g);
  EXPECT_EQ(t.w.stageClock, 0);
  // The frame count within a clock step still runs without a script: 100 calls leave it at 4.
  EXPECT_EQ(t.w.stageFrame, 100 % 16);
}

TEST(EventStep, MusicCommands) {
  World t;
  t.stage.eventCount = 3;
  t.stage.events[0] = {0, 1001, 0, 0, 0, 0, 0};
  t.stage.events[1] = {0, 1002, 0, 0, 0, 0, 0};
  t.stage.events[2] = {0, 1003, 0, 0, 0, 0, 0};
  for (int call = 0; call < 16; ++call) StageStep(t.g);
  // All three commands run in the same call, but they leave only two entries in the log.
  EXPECT_EQ(t.music(), (std::vector<std::string>{"stop 2", "play odn202 1"}));
  EXPECT_EQ(t.w.eventIndex, 3);
}

// Frames between two shots for each fire interval base and rank.
TEST(EnemyFire, PeriodsFollowTheRank) {
  struct Case {
    int32_t kind, rank, period;
  };
  // The periods equal a base divided by the rank in whole numbers, plus one, with 200 for homing
  // and 600 for wave enemies. Rank 3 gives 200 / 3 + 1 = 67, and rank 99 gives 600 / 99 + 1 = 7.
  const Case cases[] = {{kKindHoming, 1, 201}, {kKindHoming, 2, 101}, {kKindHoming, 3, 67},
                        {kKindHoming, 4, 51},  {kKindHoming, 5, 41},  {kKindHoming, 10, 21},
                        {kKindHoming, 99, 3},  {kKindWave, 1, 601},   {kKindWave, 3, 201},
                        {kKindWave, 99, 7}};
  for (const Case& c : cases) {
    World t(c.rank);
    t.create(kPoolShip, kKindShip, 10 * 32, 120 * 32);
    GameObject& e = t.create(kPoolEnemy, c.kind, 200 * 32, 120 * 32);
    std::vector<int32_t> shotFrames;
    // The limit lies above the slowest case, two shots in 1202 frames, and ends the loop if an
    // enemy never fires.
    for (int frame = 1; shotFrames.size() < 2 && frame < 2000; ++frame) {
      const int32_t before = t.liveOfKind(kKindBullet);
      EnemyFire(t.g, e);
      if (t.liveOfKind(kKindBullet) > before) shotFrames.push_back(frame);
    }
    ASSERT_EQ(shotFrames.size(), 2u);
    EXPECT_EQ(shotFrames[0], c.period) << c.kind << " rank " << c.rank;
    // An equal second gap shows that the counter starts again from zero after a shot.
    EXPECT_EQ(shotFrames[1] - shotFrames[0], c.period) << c.kind << " rank " << c.rank;
  }
}

TEST(EnemyFire, FiveWaySpreadWrapsAroundTheAim) {
  World t(99);
  t.create(kPoolShip, kKindShip, 0, 0);
  // Aim 1 from the hovering enemy: (16, -1) steps right and a little up.
  GameObject& e = t.create(kPoolEnemy, kKindHover, 100 * 32 - 16 * 32, 100 * 32 + 32);
  t.obj(0).X = 100 * 32;
  t.obj(0).Y = 100 * 32;
  ASSERT_EQ(DirectionTo(e.X, e.Y, t.obj(0).X, t.obj(0).Y), 1);
  // High enough to make the very next call fire.
  e.FireCnt = 1000;
  EnemyFire(t.g, e);
  std::vector<int32_t> dirs;
  for (const GameObject& o : t.w.objects) {
    if (o.Used && o.Kind == kKindBullet) dirs.push_back(o.Dir);
  }
  // The offsets from the aim are -4, -2, 0, 2 and 4. From aim 1 the first two fall below zero and
  // wrap by 64: -3 becomes 61 and -1 becomes 63.
  EXPECT_EQ(dirs, (std::vector<int32_t>{61, 63, 1, 3, 5}));
}

TEST(EnemyFire, CounterFreezesWhileTheCentreIsOffTheScreen) {
  World t(1);
  t.create(kPoolShip, kKindShip, 10 * 32, 120 * 32);
  GameObject& e = t.create(kPoolEnemy, kKindDive, 321 * 32, 120 * 32);
  for (int k = 0; k < 50; ++k) EnemyFire(t.g, e);
  EXPECT_EQ(e.FireCnt, 0);
  e.X = 320 * 32 + 31;  // pixel 320 is still on the screen
  for (int k = 0; k < 50; ++k) EnemyFire(t.g, e);
  EXPECT_EQ(e.FireCnt, 50);
  // This is pixel -1, the first one off the left side. The counter keeps its 50 and is not reset.
  e.X = -32;
  EnemyFire(t.g, e);
  EXPECT_EQ(e.FireCnt, 50);
}

TEST(Bounds, CullMarginsAreFourShapeSizes) {
  struct Case {
    int32_t shape, px, py;
    bool culled;
  };
  // Shape 49 is 16 pixels wide, so its margin is 64: it is kept from -64 to 320 + 64 = 384 and
  // deleted one pixel further out.
  const Case cases[] = {
      {49, -64, 100, false}, {49, -65, 100, true},   {49, 384, 100, false},
      {49, 385, 100, true},  {16, 100, 432, false},  {16, 100, 433, true},
      {0, -32, 120, false},  {57, 100, -432, false}, {57, 100, -433, true},
  };
  for (const Case& c : cases) {
    World t;
    GameObject& o = t.create(kPoolEnemy, kNoBehaviour, c.px * 32, c.py * 32);
    // Cull measures by the shape in the sprite slot, so the test sets it there.
    t.w.sprites[static_cast<size_t>(o.Spr)].Shape = c.shape;
    Cull(t.g, o);
    EXPECT_EQ(o.Used == 0, c.culled) << c.shape << " " << c.px << "," << c.py;
  }
}

TEST(Bounds, EdgeTestsLookOneStepAhead) {
  World t;
  // Half the width is 16 and the step is 2 pixels. From 17 the left edge would reach 17 - 2 - 16 =
  // -1, a hit; from 18 it reaches 0, which is still inside.
  GameObject& ship = t.create(kPoolShip, kKindShip, 17 * 32, 120 * 32);  // shape 0 is 32 x 24
  ship.VX = -64;
  EXPECT_TRUE(EdgeHitX(t.g, ship));
  ship.X = 18 * 32;
  EXPECT_FALSE(EdgeHitX(t.g, ship));
  ship.X = 304 * 32;
  ship.VX = 64;
  EXPECT_TRUE(EdgeHitX(t.g, ship));
  ship.Y = 12 * 32;
  ship.VY = -48;
  EXPECT_TRUE(EdgeHitY(t.g, ship));
  ship.VY = 48;
  EXPECT_FALSE(EdgeHitY(t.g, ship));
}

TEST(Bounds, OutOfFieldUsesTheCentreOnly) {
  const struct {
    int32_t x, y;
    bool out;
  } cases[] = {{-31, 100, false},  {-32, 100, true},  {10271, 100, false}, {10272, 100, true},
               {100, 7711, false}, {100, 7712, true}, {100, -31, false},   {100, -32, true}};
  for (const auto& c : cases) {
    // A bare record will do, since only X and Y are looked at. Dividing by 32 cuts toward zero, so
    // -31 still counts as pixel 0 and -32 is the first value outside.
    GameObject o{};
    o.X = c.x;
    o.Y = c.y;
    EXPECT_EQ(OutOfField(o), c.out) << c.x << "," << c.y;
  }
}

TEST(Random, FollowsTheLinearCongruentialSequence) {
  WorldState w{};
  EXPECT_EQ(Random(w, 63), 0);  // seed 1
  EXPECT_EQ(w.seed, 1u);
  // The seed becomes seed * 134775813 + 1, and the result is the high half of seed times range.
  // The product needs 64 bits: 134775814 * 63 is 8490876282, whose high half is 1. Taking the high
  // half also keeps each result below the range.
  EXPECT_EQ(Random(w, 63), static_cast<int32_t>((uint64_t{134775814} * 63) >> 32));
  for (int k = 0; k < 1000; ++k) {
    const int32_t r = Random(w, 63);
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 62);
  }
}

}  // namespace
}  // namespace xelto
