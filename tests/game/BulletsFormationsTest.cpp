// Enemy bullets, spawners, formations and the wave enemy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "lib/Directions.h"

namespace xelto::test {
namespace {

// Checks enemy bullets, spawners, formations and the wave enemy by building a World, creating one
// object in it and calling that object's behaviour function once per simulated frame. Because the
// full object update is not used, released objects stay where they appeared unless a test steps
// them, which keeps their counts and positions exact. Formation tests first run the releases to
// the end, then delete members through DeleteObject and step the formation once more. The last
// tests feed extreme values and ranks to nearly the whole enemy set and only ask that live objects
// and kinds stay valid.
struct BulletSpeedCase {
  int32_t rank;
  int32_t speed;  // pixels per frame along an axis
};

class BulletSpeed : public ::testing::TestWithParam<BulletSpeedCase> {};

TEST_P(BulletSpeed, BothKindsFlyRankPlusOneCappedAtFour) {
  const auto [rank, speed] = GetParam();
  for (const int32_t kind : {kKindBullet, kKindBossBullet}) {
    // Directions count 64 to a full turn: 0 points right, 16 up and 32 left. The values 8 and 40
    // add diagonals, and 63 is the last table entry.
    for (const int32_t dir : {0, 8, 16, 32, 40, 63}) {
      World t(rank);
      GameObject& b = t.create(kPoolEnemy, kind, 4000, 3000, 0, dir);
      const Behaviour step = kind == kKindBullet ? EnemyBullet : BossBullet;
      for (int32_t f = 0; f < 10; ++f) step(t.g, b);
      // The table value is scaled by whole pixels of speed: at rank 1 and direction 0 this is 10 *
      // 32 * 2 = 640 units, or 20 pixels at 32 units per pixel.
      EXPECT_EQ(b.X, 4000 + 10 * DirX[static_cast<size_t>(dir)] * speed) << kind << " " << dir;
      EXPECT_EQ(b.Y, 3000 + 10 * DirY[static_cast<size_t>(dir)] * speed) << kind << " " << dir;
      EXPECT_EQ(b.Dir, dir);
      // The velocity fields stay zero because a bullet moves its position straight from Dir, so
      // there is no second copy of the heading to keep in step.
      EXPECT_EQ(b.VX, 0);
      EXPECT_EQ(b.VY, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, BulletSpeed,
                         ::testing::Values(BulletSpeedCase{1, 2}, BulletSpeedCase{2, 3},
                                           BulletSpeedCase{3, 4}, BulletSpeedCase{99, 4}),
                         [](const auto& info) { return "Rank" + std::to_string(info.param.rank); });

// Direction 32 is the exact opposite of 0, so the second step cancels the first. A velocity
// remembered from the first update would carry the bullet further right instead.
TEST(EnemyBullet, ReadsDirEveryFrameSoATurnedBulletFliesBack) {
  World t(1);
  GameObject& b = t.create(kPoolEnemy, kKindBullet, 4000, 3000, 0, 0);
  EnemyBullet(t.g, b);
  b.Dir = 32;  // turned back by a dash afterimage
  EnemyBullet(t.g, b);
  EXPECT_EQ(b.X, 4000);
  EXPECT_EQ(b.Y, 3000);
}

struct ShapeCycleCase {
  int32_t kind;
  int32_t first, last;  // shapes shown
};

class BulletShapes : public ::testing::TestWithParam<ShapeCycleCase> {};

TEST_P(BulletShapes, FirstShapeFourUpdatesThenFiveEachAndWrap) {
  const auto [kind, first, last] = GetParam();
  World t(1);
  GameObject& b = t.create(kPoolEnemy, kind, 5000, 4000, 0, 0);
  // Eight shapes for the bullet (49 to 56) and three for the boss bullet (117 to 119).
  const int32_t frames = last - first + 1;
  std::vector<int32_t> shown;
  // Two full cycles take 10 * frames - 1 updates, since the very first run is one short. The
  // bullet runs 83 updates against 79 needed, so the last checked run is closed by a following
  // shape and an overlong one would show.
  for (int32_t u = 1; u <= 5 * frames * 2 + 3; ++u) {
    (kind == kKindBullet ? EnemyBullet : BossBullet)(t.g, b);
    // What is drawn is the sum of base shape and animation offset, so the test does not care which
    // of the two the behaviour changes.
    shown.push_back(b.Shape + b.Anim);
  }
  // Runs of equal shapes: 4 of the first, 5 of every later one, and round again.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (const int32_t s : shown) {
    if (runs.empty() || runs.back().first != s) runs.push_back({s, 0});
    ++runs.back().second;
  }
  // Stops here if the shapes change too slowly, because the loop below indexes runs without a
  // further check.
  ASSERT_GE(runs.size(), static_cast<size_t>(2 * frames));
  for (size_t i = 0; i < static_cast<size_t>(2 * frames); ++i) {
    // The remainder expresses the wrap: for the bullet, run 8 must show shape 49 again.
    EXPECT_EQ(runs[i].first, first + static_cast<int32_t>(i) % frames) << i;
    // Only the start is short. When the first shape comes round again it lasts five updates like
    // the others.
    EXPECT_EQ(runs[i].second, i == 0 ? 4 : 5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BulletShapes,
                         ::testing::Values(ShapeCycleCase{kKindBullet, 49, 56},
                                           ShapeCycleCase{kKindBossBullet, 117, 119}),
                         [](const auto& info) {
                           return std::string(info.param.kind == kKindBullet ? "Bullet"
                                                                             : "BossBullet");
                         });

struct SpawnerCase {
  int32_t parent;  // interval minus one
  int32_t vx;      // releases minus one
  // Update numbers counted from 1. The list must not be empty, since its last entry is also the
  // expected end of the spawner.
  std::vector<int32_t> releaseFrames;
};

class Spawner : public ::testing::TestWithParam<SpawnerCase> {};

// A spawner reuses ordinary fields as settings: Parent and VX give the schedule, and Dir holds the
// type to release, here 19, which is counted below as kKindSine.
TEST_P(Spawner, ReleasesOnScheduleAndEndsWithTheLast) {
  const SpawnerCase& c = GetParam();
  World t(1);
  GameObject& sp = t.create(kPoolEnemy, kKindSpawner, 6400, 3200, c.parent, 19, c.vx);
  const int32_t spSlot = sp.Index;
  std::vector<int32_t> releases;
  int32_t endFrame = 0;
  // The limit of 40 lies well beyond the longest schedule, which ends at 22, so a late extra
  // release or a spawner that never ends is caught without looping forever.
  for (int32_t f = 1; f <= 40 && sp.Used; ++f) {
    const int32_t before = t.liveOfKind(kKindSine);
    EnemySpawner(t.g, sp);
    // Released enemies are not stepped here, so the count can rise only through a release.
    if (t.liveOfKind(kKindSine) > before) releases.push_back(f);
    if (!sp.Used) endFrame = f;
  }
  EXPECT_EQ(releases, c.releaseFrames);
  EXPECT_EQ(endFrame, c.releaseFrames.back()) << "deletes itself in the frame of its last release";
  for (const int32_t s : SlotsOfKind(t, kKindSine)) {
    const GameObject& o = t.obj(s);
    // The last enemy is created while the spawner still holds its slot. Deleting the spawner first
    // could hand that same slot to the new enemy.
    EXPECT_NE(s, spSlot);
    EXPECT_EQ(o.X, 6400);
    EXPECT_EQ(o.Y, 3200);
    // Released enemies head left and get zero Parent and VX, whatever the spawner's own settings
    // were. Copying those would pass schedule numbers on as flight values.
    EXPECT_EQ(o.Dir, 32);
    EXPECT_EQ(o.Parent, 0);
    EXPECT_EQ(o.VX, 0);
  }
}

// Parent 2 with VX 2 means an interval of 3 and three releases, at 3, 6 and 9. A VX of zero or
// below still gives one release, so -7 behaves like 0.
INSTANTIATE_TEST_SUITE_P(Schedules, Spawner,
                         ::testing::Values(SpawnerCase{0, 0, {1}}, SpawnerCase{0, -7, {1}},
                                           SpawnerCase{5, 0, {6}}, SpawnerCase{9, -1, {10}},
                                           SpawnerCase{0, 3, {1, 2, 3, 4}},
                                           SpawnerCase{2, 2, {3, 6, 9}},
                                           SpawnerCase{10, 1, {11, 22}}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so -7 becomes "VxMinus7".
                           const int32_t vx = info.param.vx;
                           return "Parent" + std::to_string(info.param.parent) + "Vx" +
                                  (vx < 0 ? "Minus" : "") + std::to_string(vx < 0 ? -vx : vx);
                         });

// Interval 2 with two releases puts the attempts on updates 2 and 4. Both must count although
// nothing appears, or the spawner would never delete itself.
TEST(Spawner, TypeOutsideTheTableIsNeverCreatedButStillCounted) {
  for (const int32_t kind : {0, 33, -1, 1000, INT32_MIN}) {
    World t(1);
    GameObject& sp = t.create(kPoolEnemy, kKindSpawner, 6400, 3200, 1, kind, 1);
    for (int32_t f = 0; f < 4; ++f) EnemySpawner(t.g, sp);
    EXPECT_EQ(sp.Used, 0) << kind;
    EXPECT_EQ(t.liveCount(), 0) << kind;
  }
}

// Runs a formation alone for its 165 frames of releases; returns the members' slots in release
// order.
std::vector<int32_t> ReleaseFormation(World& t, GameObject& form, std::vector<int32_t>* frames) {
  std::vector<int32_t> members;
  // Runs past the last release on purpose: a sixth member would be due on update 198 and would be
  // recorded here.
  for (int32_t f = 1; f <= 300; ++f) {
    EnemyFormation(t.g, form);
    for (const int32_t s : SlotsOfKind(t, kKindWave)) {
      // Earlier members are still alive and turn up in every scan, so only slots not seen before
      // count as releases.
      if (std::find(members.begin(), members.end(), s) == members.end()) {
        members.push_back(s);
        if (frames) frames->push_back(f);
      }
    }
  }
  return members;
}

// The members are never stepped, so they still show the position and heading they were given at
// release. The formation itself must stay alive afterwards, because it has to outlast its members.
TEST(Formation, ReleasesFiveMembersEvery33FramesThenWaits) {
  World t(1);
  GameObject& form = t.create(kPoolEnemy, kKindFormation, 9600, 2400);
  std::vector<int32_t> frames;
  const auto members = ReleaseFormation(t, form, &frames);
  EXPECT_EQ(frames, (std::vector<int32_t>{33, 66, 99, 132, 165}));
  EXPECT_EQ(form.Mode, kFormationReleased);
  EXPECT_EQ(form.Used, 1);
  for (const int32_t s : members) {
    // Parent holds the formation's slot, which ties a member to the group it belongs to.
    EXPECT_EQ(t.obj(s).Parent, form.Index);
    EXPECT_EQ(t.obj(s).Dir, 32);
    EXPECT_EQ(t.obj(s).X, 9600);
    EXPECT_EQ(t.obj(s).Y, 2400);
  }
}

struct FormationEndCase {
  std::vector<bool> byPlayer;  // how the members end, in release order
  bool item;
};

class FormationEnd : public ::testing::TestWithParam<FormationEndCase> {};

TEST_P(FormationEnd, ItemOnlyWhenAllFiveAreShotDownThenTheFormationGoes) {
  const FormationEndCase& c = GetParam();
  World t(1);
  GameObject& form = t.create(kPoolEnemy, kKindFormation, 9600, 2400);
  const auto members = ReleaseFormation(t, form, nullptr);
  ASSERT_EQ(members.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    GameObject& m = t.obj(members[i]);
    // Each member gets its own place, so the item's position reveals which deletion created it.
    // The fifth ends at (2280, 2256).
    m.X = 1000 + 320 * static_cast<int32_t>(i);
    m.Y = 2000 + 64 * static_cast<int32_t>(i);
    // The last argument says whether the player shot the member down; false stands for any other
    // end.
    DeleteObject(t.g, m, c.byPlayer[i]);
    // Still there until its next update, whatever the counts.
    EXPECT_EQ(form.Used, 1);
  }
  // Looked up before the formation is stepped again, so the item must come from the last deletion
  // itself and not from the formation's update.
  const auto items = SlotsOfKind(t, kKindItem);
  if (c.item) {
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(t.obj(items[0]).X, 1000 + 320 * 4);
    EXPECT_EQ(t.obj(items[0]).Y, 2000 + 64 * 4);
  } else {
    EXPECT_TRUE(items.empty());
  }
  EnemyFormation(t.g, form);
  EXPECT_EQ(form.Used, 0);
  EXPECT_EQ(t.liveOfKind(kKindWave), 0) << "nothing released on the way out";
}

// A single escape spoils the item whether it comes last or first. In the 01111 case the final
// member is shot down, yet the earlier loss must still be remembered.
INSTANTIATE_TEST_SUITE_P(
    Ends, FormationEnd,
    ::testing::Values(FormationEndCase{{true, true, true, true, true}, true},
                      FormationEndCase{{true, true, true, true, false}, false},
                      FormationEndCase{{false, true, true, true, true}, false},
                      FormationEndCase{{false, false, false, false, false}, false}),
    [](const auto& info) {
      std::string name = "ShotDown";  // by the player (1) or gone otherwise (0), in release order
      for (const bool byPlayer : info.param.byPlayer) name += byPlayer ? '1' : '0';
      return name;
    });

// Four kills are not enough to end the group. The 100 further updates span three release
// intervals, so a formation that started releasing again would be noticed.
TEST(Formation, WaitsWhileAMemberIsStillAlive) {
  World t(1);
  GameObject& form = t.create(kPoolEnemy, kKindFormation, 9600, 2400);
  const auto members = ReleaseFormation(t, form, nullptr);
  for (size_t i = 0; i < 4; ++i) DeleteObject(t.g, t.obj(members[i]), true);
  for (int32_t f = 0; f < 100; ++f) EnemyFormation(t.g, form);
  EXPECT_EQ(form.Used, 1);
  EXPECT_EQ(t.liveOfKind(kKindWave), 1);
}

// One wave is 64 phase steps of three frames, 192 in all, while X falls by one pixel (32 units)
// every frame. Positive steps in Y go down the screen.
TEST(WaveEnemy, FliesLeftOnAWaveThatTurnsDownFirst) {
  World t(1);
  GameObject& m = t.create(kPoolEnemy, kKindWave, 9600, 4000, 0, 32);
  std::vector<int32_t> dy;
  for (int32_t f = 1; f <= 192; ++f) {
    const int32_t y = m.Y;
    WaveEnemy(t.g, m);
    dy.push_back(m.Y - y);
    EXPECT_EQ(m.VX, -32);
    EXPECT_EQ(m.X, 9600 - 32 * f);
  }
  // Three frames per phase step, starting at phase 32 where DirY is 0.
  EXPECT_EQ((std::vector<int32_t>(dy.begin(), dy.begin() + 9)),
            (std::vector<int32_t>{0, 0, 0, 3, 3, 3, 6, 6, 6}));
  EXPECT_EQ(m.Y, 4000) << "one full wave in 192 frames";
  EXPECT_EQ(m.Dir, 32);
}

// The picture runs up and back instead of wrapping: update 5 still shows 0, the first change comes
// on update 10, the peak of 4 on update 25, and 0 returns on update 45.
TEST(WaveEnemy, AnimationStepsEveryFifthUpdate) {
  World t(1);
  GameObject& m = t.create(kPoolEnemy, kKindWave, 9600, 4000, 0, 32);
  std::vector<int32_t> anims;
  for (int32_t f = 1; f <= 45; ++f) {
    WaveEnemy(t.g, m);
    if (f % 5 == 4) {
      EXPECT_EQ(m.Anim, anims.empty() ? 0 : anims.back()) << "changes only at 5k";
    }
    if (f % 5 == 0) anims.push_back(m.Anim);
  }
  EXPECT_EQ(anims, (std::vector<int32_t>{0, 1, 2, 3, 4, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace xelto::test

namespace xelto::test {
namespace {

// Stage values outside their ranges (a hand-made stage, a hand-set record) must never index past
// a table or overflow; under the sanitizers any such slip ends the test.
TEST(EnemyWords, ExtremeStageValuesStayWithinTheTables) {
  // -1 and 64 lie just outside the 64 directions; the others test far indexes and the ends of the
  // integer range.
  const std::vector<int32_t> odd = {-1, 64, 1000, INT32_MIN, INT32_MAX};
  for (int32_t kind = 1; kind < kTypeCount; ++kind) {
    for (const int32_t v : odd) {
      World t(1);
      // Slot 0 is what the enemies aim at. Placing it at opposite extremes makes the differences
      // used for aiming as large as they can get.
      t.obj(0).X = INT32_MAX;
      t.obj(0).Y = INT32_MIN;
      // Only five units from the limits, so an ordinary step of a pixel or more would already
      // overflow a plain signed addition. The odd value also goes in as Parent, Dir and VX.
      GameObject& o = t.create(kPoolEnemy, kind, INT32_MAX - 5, INT32_MIN + 5, v, v, v);
      o.Cnt = o.Cnt2 = o.Cnt3 = o.Cnt4 = o.Cnt5 = o.Cnt7 = o.FireCnt = v;
      o.Anim = v;
      for (int32_t f = 0; f < 300 && o.Used; ++f) {
        // Steps all live slots, not just the first object, so whatever it releases also runs with
        // the values it was given.
        for (int32_t s = 0; s < kObjSlots; ++s) {
          GameObject& x = t.obj(s);
          if (!x.Used) continue;
          switch (x.Kind) {
            case 3: WaveEnemy(t.g, x); break;
            case 8: EnemyFormation(t.g, x); break;
            case 13: HomingEnemy(t.g, x); break;
            case 14: EnemyBullet(t.g, x); break;
            case 15: HoverEnemy(t.g, x); break;
            case 16: DiveEnemy(t.g, x); break;
            case 17: ZigzagEnemy(t.g, x); break;
            case 18: EnemySpawner(t.g, x); break;
            case 19: SineEnemy(t.g, x); break;
            case 20: LoopEnemy(t.g, x); break;
            case 30: BossMissile(t.g, x); break;
            case 31: MissileSmoke(t.g, x); break;
            case 32: BossBullet(t.g, x); break;
            // Boss parts and the core are picked by range. Kinds with no behaviour here are left
            // standing and only have their kind checked afterwards.
            default:
              if (const Behaviour b = BossFamily(x.Kind)) b(t.g, x);
              break;
          }
        }
      }
      for (const auto& x : t.w.objects) {
        if (x.Used) {
          EXPECT_GE(x.Kind, 1);
          EXPECT_LT(x.Kind, kTypeCount);
        }
      }
    }
  }
}

// Uses StepBody, so only the core and its parts act and nothing can hit the core. If it is gone
// after 2000 frames, its own arithmetic or state handling ended it.
TEST(EnemyWords, BossAtOddRanksKeepsItsArithmeticSafe) {
  for (const int32_t rank : {0, -1, 33, 99, INT32_MAX, INT32_MIN}) {
    World t(rank);
    GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
    for (int32_t f = 0; f < 2000 && core.Used; ++f) StepBody(t);
    EXPECT_EQ(core.Used, 1) << rank;
  }
}

}  // namespace
}  // namespace xelto::test
