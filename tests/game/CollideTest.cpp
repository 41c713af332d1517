// Hits: the ship against enemies, bullets and items; the ship's shots and afterimages against
// enemies and bullets; damage, destruction and score.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/Collide.h"
#include "world/Objects.h"

namespace xelto {
namespace {

using test::World;

// Gives an object's sprite slot the shape it would show after its sprite update.
GameObject& Shown(World& t, GameObject& o) {
  // These tests call the hit functions without a frame update, so the sprite has to be set by
  // hand. Call this after the last change to Shape or Anim, or the slot keeps an older picture.
  t.w.sprites[static_cast<size_t>(o.Spr)].Shape = o.Shape + o.Anim;
  return o;
}

// Builds a controllable ship with modest firepower, by default in the middle of the screen. Pixel
// positions become world units at 32 per pixel. Tests about shots pass (20, 20) to keep it far
// from the target.
GameObject& Ship(World& t, int32_t px = 160, int32_t py = 120) {
  GameObject& ship = t.create(kPoolShip, kKindShip, px * 32, py * 32);
  ship.Mode = 2;
  ship.Volleys() = 2;
  ship.Weapon() = 1;
  ship.ShotsPerVolley() = 1;
  return Shown(t, ship);
}

// Slots come in the order of the object array, which the explosion test relies on when it matches
// them to random draws.
std::vector<int32_t> Kinds(World& t, int32_t kind) {
  std::vector<int32_t> slots;
  for (const GameObject& o : t.w.objects) {
    if (o.Used && o.Kind == kind) slots.push_back(o.Index);
  }
  return slots;
}

// The centre (160, 120) gives 160 - 8 and 160 + 8 across, and 120 - 2 and 120 + 2 down.
TEST(HitBox, TheShipsBoxIsSixteenByFourAroundItsCentre) {
  World t;
  const Rect box = HitBox(t.g, Ship(t));
  EXPECT_EQ(box.left, 152);
  EXPECT_EQ(box.right, 168);
  EXPECT_EQ(box.top, 118);
  EXPECT_EQ(box.bottom, 122);
}

TEST(HitPlayer, ABulletOnePixelAwayMisses) {
  // An enemy bullet's box is 8 x 8 around its centre: centred at x 172 it starts at 168.
  for (const auto& [px, hits] : {std::pair{172, false}, std::pair{171, true}}) {
    World t;
    t.w.shipsLeft = 3;
    Ship(t).Flash = 0;
    GameObject& bullet = Shown(t, t.create(kPoolEnemy, kKindBullet, px * 32, 120 * 32));
    HitShip(t.g, bullet);
    // Edges that merely meet do not count as a hit: 168 against the ship's right edge of 168
    // misses, while at 171 the bullet starts at 167 and overlaps by one pixel.
    EXPECT_EQ(t.w.shipsLeft, hits ? 2 : 3) << px;
  }
}

TEST(HitPlayer, LosingAShipWithShipsLeft) {
  World t;
  t.w.shipsLeft = 3;
  GameObject& ship = Ship(t);
  GameObject& enemy = Shown(t, t.create(kPoolEnemy, kKindDive, 160 * 32, 120 * 32));
  ship.Flash = 5;  // protected: nothing happens to either
  HitShip(t.g, enemy);
  EXPECT_EQ(t.w.shipsLeft, 3);
  EXPECT_TRUE(t.sounds().empty());

  ship.Flash = 0;
  // Kept before the hit so that the random headings can be drawn again below.
  const uint32_t seed = t.w.seed;
  HitShip(t.g, enemy);
  EXPECT_EQ(t.w.shipsLeft, 2);
  // The same record carries on with the next ship: its mode is reset but the slot stays in use.
  EXPECT_EQ(ship.Mode, 0);
  EXPECT_EQ(ship.Used, 1);
  EXPECT_EQ(t.sounds(), std::vector<int32_t>{kSoundExplosion});
  EXPECT_EQ(enemy.Used, 1);  // the enemy is not changed
  // Three explosions at the ship, each with a fresh random heading.
  WorldState draws{};
  // A second state with the same seed yields the same sequence, so the expected headings need no
  // fixed numbers.
  draws.seed = seed;
  const auto explosions = Kinds(t, kKindExplosion);
  ASSERT_EQ(explosions.size(), 3u);
  for (int32_t slot : explosions) {
    // The comparison depends on order: the first draw must belong to the lowest explosion slot.
    EXPECT_EQ(t.obj(slot).Dir, Random(draws, 63));
    EXPECT_EQ(t.obj(slot).X, ship.X);
  }
  // Equal seeds at the end mean the hit used exactly these three draws. One more would shift all
  // later random events.
  EXPECT_EQ(draws.seed, t.w.seed);
}

TEST(HitPlayer, TheLastLossEndsTheGame) {
  World t;
  // No ships in reserve, so this hit is the final one. The counter must stay at zero and not go
  // negative.
  t.w.shipsLeft = 0;
  t.w.state = 4;  // even during the stage-clear banner
  t.w.bannerFrames = 100;
  GameObject& ship = Ship(t);
  GameObject& enemy = Shown(t, t.create(kPoolEnemy, kKindDive, 160 * 32, 120 * 32));
  HitShip(t.g, enemy);
  // Game over replaces the running banner state and clears its frame count, so the banner cannot
  // finish later and change the state again.
  EXPECT_EQ(t.w.state, 3);
  EXPECT_EQ(t.w.bannerFrames, 0);
  EXPECT_EQ(t.w.shipsLeft, 0);
  EXPECT_EQ(ship.Used, 0);
  EXPECT_EQ(t.music(), std::vector<std::string>{"stop 2"});
  // With the ship gone nothing more touches it.
  HitShip(t.g, enemy);
  // Still the one explosion from the first hit; a second loss would have added another.
  EXPECT_EQ(t.sounds().size(), 1u);
}

TEST(HitPlayer, ItemsPowerUpOrGiveTheBonus) {
  struct Case {
    int32_t sort;
    // A pointer to the accessor, which returns a reference, lets one table row choose the counter
    // that is both set beforehand and checked afterwards.
    int32_t& (GameObject::*counter)();
    int32_t before, after, points, label;
  };
  // Each power has its own ceiling: Weapon 3, Volleys 4 and ShotsPerVolley 3. Below it an item
  // adds one and pays 500; at the ceiling the counter stays and the item pays 5000 with label 3.
  // Sort 3 pays the bonus even when Weapon is only 1.
  const Case cases[] = {
      {0, &GameObject::Weapon, 2, 3, 500, 0},
      {0, &GameObject::Weapon, 3, 3, 5000, 3},
      {1, &GameObject::Volleys, 2, 3, 500, 1},
      {1, &GameObject::Volleys, 4, 4, 5000, 3},
      {2, &GameObject::ShotsPerVolley, 1, 2, 500, 2},
      {2, &GameObject::ShotsPerVolley, 3, 3, 5000, 3},
      {3, &GameObject::Weapon, 1, 1, 5000, 3},
  };
  for (const Case& c : cases) {
    World t;
    GameObject& ship = Ship(t);
    ship.Flash = 100;  // items are collected whatever the protection
    (ship.*c.counter)() = c.before;
    GameObject& item = t.create(kPoolEnemy, kKindItem, 160 * 32, 120 * 32);
    // The sort of an item is its current picture, so what the player gets depends on the moment of
    // contact. It is set before Shown so that the sprite agrees.
    item.Anim = c.sort;
    Shown(t, item);
    HitShip(t.g, item);
    EXPECT_EQ((ship.*c.counter)(), c.after) << c.sort << " " << c.before;
    EXPECT_EQ(t.w.score, c.points) << c.sort << " " << c.before;
    EXPECT_EQ(item.Used, 0);
    EXPECT_EQ(ship.FireCooldown(), 1);  // the next shot comes a frame later
    EXPECT_EQ(t.sounds(), std::vector<int32_t>{kSoundPowerUp});
    const auto labels = Kinds(t, kKindLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(t.obj(labels[0]).Dir, c.label);
  }
}

TEST(HitByShots, KillsScoreTheTypesPointsTimesTheRank) {
  struct Case {
    int32_t rank, shotKind, points;
  };
  // The wave enemy is worth 100 at rank 1. At rank 5 a shot earns 100 * 5 = 500, and the dash
  // afterimage doubles that to 1000.
  for (const Case& c : {Case{1, kKindShotMedium, 100}, Case{5, kKindShotMedium, 500},
                        Case{5, kKindDashImage, 1000}, Case{1, kKindShotLarge, 100}}) {
    World t(c.rank);
    GameObject& ship = Ship(t, 20, 20);
    // Starts at one so that counting off the used shot is visible as zero.
    ship.ShotMeter() = 1;
    GameObject& shot = Shown(t, t.create(kPoolPlayer, c.shotKind, 200 * 32, 100 * 32));
    GameObject& enemy =
        Shown(t, t.create(kPoolEnemy, kKindWave, 200 * 32, 100 * 32));  // 2 hit points
    HitByShots(t.g, enemy);
    EXPECT_EQ(enemy.Used, 0);
    EXPECT_EQ(shot.Used, 0);  // used up, afterimage too
    EXPECT_EQ(t.w.score, c.points) << c.rank << " " << c.shotKind;
    EXPECT_EQ(t.sounds(), std::vector<int32_t>{kSoundExplosion});
    EXPECT_EQ(Kinds(t, kKindExplosion).size(), 3u);
    EXPECT_EQ(Kinds(t, kKindSpark).size(), 1u);  // a spark where the shot was
    // The afterimage is not one of the metered shots, so the meter is checked only for the others.
    if (c.shotKind != kKindDashImage) {
      EXPECT_EQ(ship.ShotMeter(), 0);  // the shot meter counts it off
    }
  }
}

// A hit that does not kill takes off the shot's damage, starts a four-frame blink, uses up the
// shot and pays nothing. Points come only with the kill.
TEST(HitByShots, DamageWearsDownAndBlinks) {
  World t;
  Ship(t, 20, 20);
  GameObject& shot =
      Shown(t, t.create(kPoolPlayer, kKindShotSmall, 200 * 32, 100 * 32));  // damage 1
  GameObject& enemy =
      Shown(t, t.create(kPoolEnemy, kKindHover, 200 * 32, 100 * 32));  // 48 hit points
  HitByShots(t.g, enemy);
  EXPECT_EQ(enemy.HP, 47);
  EXPECT_EQ(enemy.Flash, 4);
  EXPECT_EQ(shot.Used, 0);
  EXPECT_EQ(t.w.score, 0);
  // A medium shot on a target with 1 hit point left destroys it: -1 counts as destroyed.
  enemy.HP = 1;
  Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  // Flash is still 4 from the first hit, as no update has run. On an enemy the blink is only a
  // sign of damage and does not protect it, unlike on the ship.
  HitByShots(t.g, enemy);
  EXPECT_EQ(enemy.Used, 0);
  EXPECT_EQ(t.w.score, 1000);
}

// The target survives each hit, so the search goes on and both overlapping shots are used up, each
// leaving a spark. HP of -1 marks such a target and must not be counted down.
TEST(HitByShots, IndestructibleTargetsAbsorbEveryShot) {
  World t;
  Ship(t, 20, 20);
  GameObject& a = Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  GameObject& b = Shown(t, t.create(kPoolPlayer, kKindShotLarge, 200 * 32, 100 * 32));
  GameObject& shield = Shown(t, t.create(kPoolEnemy, kKindShieldUpper1, 200 * 32, 100 * 32));
  HitByShots(t.g, shield);
  EXPECT_EQ(a.Used, 0);
  EXPECT_EQ(b.Used, 0);
  EXPECT_EQ(Kinds(t, kKindSpark).size(), 2u);
  EXPECT_EQ(shield.HP, -1);
  EXPECT_EQ(shield.Flash, 0);
  EXPECT_EQ(t.w.score, 0);
  EXPECT_TRUE(t.sounds().empty());
}

TEST(HitByShots, TheLowerSlotKillsAndTheHigherSlotsShotSurvives) {
  World t;
  Ship(t, 20, 20);
  GameObject& first = Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  GameObject& second = Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  // The outcome depends on slot order, so the test makes sure of it first.
  ASSERT_LT(first.Index, second.Index);
  GameObject& enemy = Shown(t, t.create(kPoolEnemy, kKindDive, 200 * 32, 100 * 32));
  HitByShots(t.g, enemy);
  EXPECT_EQ(enemy.Used, 0);
  EXPECT_EQ(first.Used, 0);
  // The search ends with the kill; going on would waste a shot on an enemy that is already gone.
  EXPECT_EQ(second.Used, 1);
}

TEST(HitByShots, OnlyTheAfterimageTurnsABulletBackAndOnlyOnceIn8Frames) {
  World t;
  Ship(t, 20, 20);
  GameObject& shot = Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  GameObject& bullet = Shown(t, t.create(kPoolEnemy, kKindBullet, 200 * 32, 100 * 32, 0, 40));
  HitByShots(t.g, bullet);
  EXPECT_EQ(shot.Used, 1);  // ordinary shots fly through
  EXPECT_EQ(bullet.Dir, 40);
  EXPECT_EQ(t.w.score, 0);

  GameObject& image = Shown(t, t.create(kPoolPlayer, kKindDashImage, 200 * 32, 100 * 32));
  HitByShots(t.g, bullet);
  EXPECT_EQ(bullet.Dir, 8);  // 40 + 32 - 64
  // The blink doubles as the lock against a second turn, since the afterimage stays and overlaps
  // the bullet for several frames.
  EXPECT_EQ(bullet.Flash, 8);
  EXPECT_EQ(bullet.Used, 1);
  EXPECT_EQ(image.Used, 1);  // not used up
  EXPECT_EQ(t.w.score, 100);
  EXPECT_EQ(t.sounds(), std::vector<int32_t>{kSoundTick});
  const auto labels = Kinds(t, kKindLabel);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(t.obj(labels[0]).Dir, 4);  // the "100" label
  EXPECT_EQ(Kinds(t, kKindSpark).size(), 1u);

  HitByShots(t.g, bullet);  // still blinking: not turned again
  // Without the lock, 8 + 32 would send the bullet back to 40 and pay another 100 points.
  EXPECT_EQ(bullet.Dir, 8);
  EXPECT_EQ(t.w.score, 100);
}

// One shot is kept for all kinds, so it has to pass through every one of them. A hit on any would
// use it up and fail the remaining rounds as well.
TEST(HitByShots, ObjectsWithoutHitPointsAreNotTargets) {
  World t;
  Ship(t, 20, 20);
  GameObject& shot = Shown(t, t.create(kPoolPlayer, kKindShotMedium, 200 * 32, 100 * 32));
  for (int32_t kind : {kKindMuzzleFlash, kKindExplosion, kKindSpark, kKindItem, kKindLabel,
                       kKindSpawner, kKindSmoke}) {
    GameObject& o = Shown(t, t.create(kPoolEnemy, kind, 200 * 32, 100 * 32));
    HitByShots(t.g, o);
    EXPECT_EQ(shot.Used, 1) << kind;
  }
}

}  // namespace
}  // namespace xelto
