// The short-lived player-side objects: shots, afterimages, muzzle flash, items, explosions,
// sparks and labels.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShipFlight.h"
#include "game/Ship.h"
#include "world/World.h"

namespace xelto::test {
namespace {

// Checks how the short-lived objects around the ship move, animate and end. Rules of motion are
// tested by calling one behaviour directly, while lifetimes, sprite pictures and culling go
// through UpdateObjects, because those need the whole frame update. The muzzle flash is also flown
// with a steered ship, since it takes its position from the ship's record. Expected positions are
// written as offsets from a common starting point in units of 1/32 pixel.
constexpr int32_t kX0 = 5120;  // the middle of the screen, far from any cull margin
constexpr int32_t kY0 = 3840;

// Across, the table value is multiplied by 12, but up and down only by 8. Direction 2 has the
// table pair (31, -6), giving 372 and -48; an equal factor would give -72. Direction 62 is its
// mirror image.
TEST(PlayerShot, FliesTwelveAcrossAndEightTimesTheTablesYPerUpdate) {
  struct Case {
    int32_t kind, dir, dx, dy;
  };
  const Case cases[] = {
      {kKindShotSmall, 0, 384, 0},    {kKindShotMedium, 0, 384, 0}, {kKindShotLarge, 0, 384, 0},
      {kKindShotMedium, 2, 372, -48},  // a shallower climb than direction 2 itself
      {kKindShotMedium, 62, 372, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.kind << " direction " << c.dir);
    World t;
    GameObject& shot = t.create(kPoolPlayer, c.kind, kX0, kY0, 0, c.dir);
    PlayerShot(t.g, shot);
    EXPECT_EQ(shot.X, kX0 + c.dx);
    EXPECT_EQ(shot.Y, kY0 + c.dy);
    // Starts at 1 because one update has already run, which makes ten in all. Equal steps
    // throughout show that a shot neither speeds up nor slows down.
    for (int k = 1; k < 10; ++k) PlayerShot(t.g, shot);
    EXPECT_EQ(shot.X, kX0 + 10 * c.dx);
    EXPECT_EQ(shot.Y, kY0 + 10 * c.dy);
    EXPECT_TRUE(shot.Used);
  }
}

TEST(PlayerEffects, LifetimePicturesAndMovementThroughTheFrameUpdate) {
  struct Case {
    const char* what;
    uint8_t pool;
    int32_t kind, dir;
    int deletedOn;  // the update on which the object ends itself
    int animEvery;  // Anim = update / animEvery; 0: Anim stays animFixed
    int32_t animFixed, dx, dy;
  };
  // An explosion moves at twice the table value: 64 units straight down or right, and -44 on both
  // axes up-left. For a label Dir is no heading but selects the picture, so it stands still and
  // Anim equals Dir.
  const Case cases[] = {
      {"explosion heading down", kPoolEnemy, kKindExplosion, 48, 24, 3, 0, 0, 64},
      {"explosion heading right", kPoolEnemy, kKindExplosion, 0, 24, 3, 0, 64, 0},
      {"explosion heading up-left", kPoolEnemy, kKindExplosion, 24, 24, 3, 0, -44, -44},
      {"spark", kPoolEnemy, kKindSpark, 48, 12, 2, 0, 0, 0},
      {"dash afterimage", kPoolPlayer, kKindDashImage, 0, 17, 0, 0, 0, 0},
      {"label of a turned bullet", kPoolEnemy, kKindLabel, 4, 61, 0, 4, 0, 0},
      {"label of the first item sort", kPoolEnemy, kKindLabel, 0, 61, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World t;
    GameObject& o = t.create(c.pool, c.kind, kX0, kY0, 0, c.dir);
    const SpriteSlot& spr = t.w.sprites[static_cast<size_t>(o.Spr)];
    // Covers the updates the object must survive; the deleting one follows after the loop. An
    // explosion therefore lives through 23 updates and goes on the 24th.
    for (int k = 1; k < c.deletedOn; ++k) {
      UpdateObjects(t.g);
      SCOPED_TRACE(k);
      ASSERT_TRUE(o.Used);
      // Integer division holds each picture: an explosion shows 0 on updates 1 and 2, then 1 from
      // update 3, and reaches 7 by update 23.
      const int32_t anim = c.animEvery != 0 ? k / c.animEvery : c.animFixed;
      EXPECT_EQ(o.Anim, anim);
      EXPECT_EQ(spr.Shape, kObjectTypes[static_cast<size_t>(c.kind)].BaseShape + anim);
      EXPECT_EQ(o.X, kX0 + k * c.dx);
      EXPECT_EQ(o.Y, kY0 + k * c.dy);
    }
    UpdateObjects(t.g);
    EXPECT_FALSE(o.Used);
    // Nothing may be left behind, neither the object nor anything created as it ended.
    EXPECT_EQ(t.liveCount(), 0);
    EXPECT_TRUE(t.sounds().empty());
  }
}

TEST(PickupLabel, BlinksForSixtyFramesShowingFirst) {
  World t;
  GameObject& label = t.create(kPoolEnemy, kKindLabel, kX0, kY0, 0, 4);
  const SpriteSlot& spr = t.w.sprites[static_cast<size_t>(label.Spr)];
  for (int k = 1; k <= 60; ++k) {
    UpdateObjects(t.g);
    ASSERT_TRUE(label.Used) << k;
    EXPECT_EQ(spr.Shape, 46) << k;
    // Odd updates show the label and even ones hide it, so it is visible from its first frame. Its
    // picture stays set while hidden.
    EXPECT_EQ(spr.Visible, k % 2) << k;
    // The countdown reaches zero on update 60, and the next update deletes the label.
    EXPECT_EQ(label.Flash, 60 - k) << k;
  }
  UpdateObjects(t.g);
  EXPECT_FALSE(label.Used);
}

TEST(MuzzleFlash, FollowsTheMovingShipAndEndsOnItsSixthUpdate) {
  ShipFlight f;
  f.toControl();
  // Only the first frame presses the shot button, so one flash is followed for its whole life
  // while the ship changes direction under it.
  const InputState moves[] = {Stick(1, 1, kShot), Stick(1, 1), Stick(-1, 0), Stick(0, -1),
                              Stick(1, -1)};
  const int32_t anims[] = {0, 0, 1, 1, 1};
  for (int k = 0; k < 5; ++k) {
    f.frame(moves[k]);
    SCOPED_TRACE(k + 1);
    const GameObject& flash = f.t.obj(33);
    ASSERT_TRUE(flash.Used);
    ASSERT_EQ(flash.Kind, kKindMuzzleFlash);
    // The flash sits 23 pixels (736 units) ahead of the ship's centre. It matches the position of
    // the same frame because the ship in slot 0 moves before slot 33 is updated; the other order
    // would leave it a frame behind.
    EXPECT_EQ(flash.X, f.ship().X + 736);
    EXPECT_EQ(flash.Y, f.ship().Y);
    EXPECT_EQ(flash.Anim, anims[k]);
    EXPECT_EQ(f.t.w.sprites[static_cast<size_t>(flash.Spr)].Shape, 3 + anims[k]);
  }
  f.frame();
  EXPECT_EQ(f.t.liveOfKind(kKindMuzzleFlash), 0);
}

// Deleting the ship leaves the coordinates in its record, and the flash keeps reading them: 6000 +
// 736 = 6736. The flash starts at (0, 0) so that the result can only come from the ship.
TEST(MuzzleFlash, KeepsToTheLastPlaceOfALostShip) {
  World t;
  GameObject& ship = t.create(kPoolShip, kKindShip, 6000, 4000);
  GameObject& flash = t.create(kPoolEnemy, kKindMuzzleFlash, 0, 0);
  DeleteObject(t.g, ship, false);
  MuzzleFlash(t.g, flash);
  EXPECT_EQ(flash.X, 6736);
  EXPECT_EQ(flash.Y, 4000);
}

TEST(PowerItem, TurnsItsHeadingEveryThreeUpdatesWithHalfSpeedDownwards) {
  struct Moment {
    int update;
    int32_t dx, dy, vx, vy, heading;
  };
  // Updates 1 and 2 only drift; direction 0 starts on update 3, direction 1 (31, -3) on update 6,
  // whose half of -3 truncates to -1; direction 63 (31, 3) on update 192 completes the turn.
  const Moment moments[] = {
      {1, -8, 0, 0, 0, 0},     {2, -16, 0, 0, 0, 0},        {3, 8, 0, 32, 0, 1},
      {5, 56, 0, 32, 0, 1},    {6, 79, -1, 31, -3, 2},      {8, 125, -3, 31, -3, 2},
      {9, 148, -6, 31, -6, 3}, {189, -1667, -9, 31, 6, 63}, {192, -1598, -2, 31, 3, 0},
  };
  World t;
  GameObject& item = t.create(kPoolEnemy, kKindItem, kX0, kY0);
  // Carries over from one moment to the next, so the same item flies on and the rows must be in
  // rising order of update.
  int done = 0;
  int32_t top = kY0, bottom = kY0;
  for (const Moment& m : moments) {
    for (; done < m.update; ++done) {
      PowerItem(t.g, item);
      // Tracked on every update, because the highest point falls between the listed moments.
      top = std::min(top, item.Y);
      bottom = std::max(bottom, item.Y);
    }
    SCOPED_TRACE(m.update);
    EXPECT_EQ(item.X, kX0 + m.dx);
    EXPECT_EQ(item.Y, kY0 + m.dy);
    EXPECT_EQ(item.VX, m.vx);
    EXPECT_EQ(item.VY, m.vy);
    EXPECT_EQ(ItemWords::Of(item).heading, m.heading);
  }
  // The loop rises 29.25 pixels and never dips below the point where the item appeared.
  EXPECT_EQ(top, kY0 - 936);
  EXPECT_EQ(bottom, kY0);
}

// The first change comes on update 121 and the later ones 121 apart, at 242, 363 and 484, where
// sort 0 returns. The item has no lifetime of its own and is still there after 605 updates.
TEST(PowerItem, ShowsSortZeroFor120UpdatesThenEachSortFor121) {
  struct Moment {
    int update;
    int32_t sort;
  };
  const Moment moments[] = {{1, 0},   {120, 0}, {121, 1}, {241, 1}, {242, 2},
                            {362, 2}, {363, 3}, {483, 3}, {484, 0}, {605, 1}};
  World t;
  GameObject& item = t.create(kPoolEnemy, kKindItem, kX0, kY0);
  int done = 0;
  for (const Moment& m : moments) {
    for (; done < m.update; ++done) PowerItem(t.g, item);
    EXPECT_EQ(item.Anim, m.sort) << m.update;
  }
  EXPECT_TRUE(item.Used);
}

// Needs UpdateObjects, since the cull belongs to the frame update and not to the item's behaviour.
// The limit of 5000 ends the loop if the item is never removed.
TEST(PowerItem, DriftsOffTheLeftAndIsCulledThere) {
  World t;
  GameObject& item = t.create(kPoolEnemy, kKindItem, 2 * 32, kY0);
  int updates = 0;
  while (item.Used && updates < 5000) {
    UpdateObjects(t.g);
    ++updates;
  }
  EXPECT_FALSE(item.Used);
  // Culled once its centre is more than four widths (96 pixels) beyond the left edge.
  EXPECT_LT(item.X / 32, -96);
  // The position can still be read after deletion. The lower bound shows that the item went soon
  // after crossing the margin, not long afterwards.
  EXPECT_GE(item.X / 32, -100);
}

}  // namespace
}  // namespace xelto::test
