// The player's ship flown through the frame update: wait, entry, steering, edges, dash, firing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "ShipFlight.h"
#include "game/Ship.h"

namespace xelto::test {
namespace {

constexpr int32_t kControlX = 5248;  // where the entry leaves the ship
constexpr int32_t kMidY = 3840;

// Frame numbers of the volleys fired while `held(frame)` says the shot button is down, counted
// from 0 at the first frame after the call.
template <typename Held>
std::vector<int> VolleyFrames(ShipFlight& f, int frames, Held held) {
  std::vector<int> fired;
  for (int k = 0; k < frames; ++k) {
    const size_t before = f.volleys();
    f.frame(Stick(0, 0, held(k) ? kShot : 0));
    if (f.volleys() != before) fired.push_back(k);
  }
  return fired;
}

TEST(PlayerShip, WaitsSixtyOneFramesThenFliesInFortyNineWithShotHeldThroughout) {
  struct Moment {
    int frame;
    int32_t mode, meter, x, flash;
    size_t volleys;
  };
  // Protection is held at 180 while waiting and runs out from the first entry frame; the firing
  // check of the frame that ends the entry already sees control.
  const Moment moments[] = {
      {1, 0, 1, -1024, 179, 0}, {60, 0, 60, -1024, 179, 0}, {61, 1, 0, -1024, 179, 0},
      {62, 1, 0, -896, 178, 0}, {109, 1, 0, 5120, 131, 0},  {110, 2, 1, kControlX, 130, 1},
  };
  ShipFlight f;
  int done = 0;
  for (const Moment& m : moments) {
    f.frames(m.frame - done, Stick(0, 0, kShot));
    done = m.frame;
    SCOPED_TRACE(m.frame);
    EXPECT_EQ(f.ship().Mode, m.mode);
    EXPECT_EQ(f.ship().ShotMeter(), m.meter);
    EXPECT_EQ(f.ship().X, m.x);
    EXPECT_EQ(f.ship().Y, kMidY);
    EXPECT_EQ(f.ship().Flash, m.flash);
    EXPECT_EQ(f.volleys(), m.volleys);
  }
  EXPECT_EQ(f.ship().Volleys(), 2);
  EXPECT_EQ(f.ship().Weapon(), 1);
  EXPECT_EQ(f.ship().ShotsPerVolley(), 1);
  EXPECT_EQ(f.t.liveOfKind(kKindShotSmall), 1);  // the small shot of the first weapon
}

TEST(PlayerShip, SteersAtTwoPixelsAcrossAndOneAndAHalfDownWithoutNormalisingDiagonals) {
  for (int32_t sx = -1; sx <= 1; ++sx) {
    for (int32_t sy = -1; sy <= 1; ++sy) {
      ShipFlight f;
      f.toControl();
      f.frame(Stick(sx, sy));
      SCOPED_TRACE(testing::Message() << "stick " << sx << "," << sy);
      EXPECT_EQ(f.ship().VX, 64 * sx);
      EXPECT_EQ(f.ship().VY, 48 * sy);
      EXPECT_EQ(f.ship().X, kControlX + 64 * sx);
      EXPECT_EQ(f.ship().Y, kMidY + 48 * sy);
      EXPECT_EQ(f.ship().Mode, 2);
    }
  }
}

TEST(PlayerShip, StopsShortOfEveryEdge) {
  // The centre of the 32 x 24 ship keeps within x 16..304 and y 12..228 pixels; a step that would
  // cross the band is not taken at all.
  struct Case {
    int32_t sx, sy, x0, y0, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {-1, 0, 17 * 32, kMidY, 17 * 32, kMidY, 17 * 32, kMidY},    // 15 < 16: stays at 17
      {-1, 0, 18 * 32, kMidY, 16 * 32, kMidY, 16 * 32, kMidY},    // reaches 16, then stops
      {1, 0, 303 * 32, kMidY, 303 * 32, kMidY, 303 * 32, kMidY},  // 305 > 304
      {1, 0, 302 * 32, kMidY, 304 * 32, kMidY, 304 * 32, kMidY},
      {0, -1, 5120, 13 * 32, 5120, 13 * 32, 5120, 13 * 32},  // 11.5 truncates to 11 < 12
      {0, -1, 5120, 14 * 32, 5120, 400, 5120, 400},          // 12.5 is allowed
      {0, 1, 5120, 227 * 32, 5120, 7312, 5120, 7312},        // 228.5 is allowed, 230 not
      {0, 1, 5120, 228 * 32, 5120, 228 * 32, 5120, 228 * 32},
      {-1, -1, 17 * 32, 14 * 32, 17 * 32, 400, 17 * 32, 400},  // each axis on its own
  };
  for (const Case& c : cases) {
    ShipFlight f;
    f.toControl();
    f.ship().X = c.x0;
    f.ship().Y = c.y0;
    SCOPED_TRACE(testing::Message() << "from " << c.x0 << "," << c.y0);
    f.frame(Stick(c.sx, c.sy));
    EXPECT_EQ(f.ship().X, c.x1);
    EXPECT_EQ(f.ship().Y, c.y1);
    f.frame(Stick(c.sx, c.sy));
    EXPECT_EQ(f.ship().X, c.x2);
    EXPECT_EQ(f.ship().Y, c.y2);
  }
}

TEST(PlayerShip, DashesOnlyWhenTheEdgesLeaveItMoving) {
  struct Case {
    const char* what;
    int32_t x, sx, sy;
    bool dashes;
    int32_t vx, vy;
  };
  const Case cases[] = {
      {"standing still", kControlX, 0, 0, false, 0, 0},
      {"moving right", kControlX, 1, 0, true, 64, 0},
      {"pushing left into the left edge", 16 * 32, -1, 0, false, 0, 0},
      {"up-left along the left edge", 16 * 32, -1, -1, true, 0, -48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipFlight f;
    f.toControl();
    f.ship().X = c.x;
    f.frames(5, Stick(c.sx, c.sy, kDash));
    EXPECT_EQ(f.ship().Mode, c.dashes ? 3 : 2);
    EXPECT_EQ(f.ship().Latch, c.dashes ? 1 : 0);
    EXPECT_EQ(f.ship().Anim, c.dashes ? 1 : 0);
    if (c.dashes) {
      EXPECT_EQ(f.ship().VY, c.vy + 4 * 4 * c.sy);  // four dash frames of push
    } else {
      EXPECT_EQ(f.ship().VX, c.vx);
    }
  }
}

TEST(PlayerShip, StartsMovingWhileHoldingDashAndDashesAtOnce) {
  ShipFlight f;
  f.toControl();
  f.frames(20, Stick(0, 0, kDash));
  ASSERT_EQ(f.ship().Mode, 2);
  f.frame(Stick(1, 0, kDash));
  // The dash begins with this frame's steering speed, and the ship takes this frame's step.
  EXPECT_EQ(f.ship().Mode, 3);
  EXPECT_EQ(f.ship().DashFrames(), 60);
  EXPECT_EQ(f.ship().VX, 64);
  EXPECT_EQ(f.ship().X, kControlX + 64);
  EXPECT_EQ(f.ship().Anim, 0);
  EXPECT_EQ(f.t.w.sprites[static_cast<size_t>(f.ship().Spr)].Shape, 0);
  f.frame(Stick(1, 0, kDash));
  EXPECT_EQ(f.ship().Anim, 1);
  EXPECT_EQ(f.t.w.sprites[static_cast<size_t>(f.ship().Spr)].Shape, 1);
  EXPECT_EQ(f.ship().VX, 68);
}

TEST(PlayerShip, DashLastsSixtyFramesLeavesTwentyAfterimagesAndNeedsARelease) {
  ShipFlight f;
  f.toControl();
  f.ship().X = 20 * 32;  // room for the whole dash to the right
  f.frame(Stick(1, 0, kDash));
  ASSERT_EQ(f.ship().Mode, 3);
  std::vector<int> imageFrames;
  for (int k = 1; k <= 60; ++k) {
    const int32_t x = f.ship().X;
    f.frame(Stick(1, 0, kDash));
    SCOPED_TRACE(k);
    EXPECT_EQ(f.ship().X, x + f.ship().VX);
    EXPECT_EQ(f.ship().Mode, k < 60 ? 3 : 2);
    // A fresh afterimage has had its first update: it stands where the ship was before its step.
    for (int s = 1; s <= 32; ++s) {
      GameObject& o = f.t.obj(s);
      if (o.Used && o.Kind == kKindDashImage && DashImageWords::Of(o).age == 1) {
        imageFrames.push_back(k);
        EXPECT_EQ(o.X, x);
        EXPECT_EQ(o.Y, kMidY);
        EXPECT_EQ(o.Parent, 0);
      }
    }
    EXPECT_LE(f.t.liveOfKind(kKindDashImage), 6);
  }
  std::vector<int> expected;
  for (int k = 3; k <= 60; k += 3) expected.push_back(k);
  EXPECT_EQ(imageFrames, expected);

  // Holding the button on does not start another dash; it must be seen released in control.
  f.frames(10, Stick(-1, 0, kDash));
  EXPECT_EQ(f.ship().Mode, 2);
  EXPECT_EQ(f.ship().Latch, 1);
  EXPECT_EQ(f.ship().Anim, 0);
  f.frame(Stick(-1, 0));
  EXPECT_EQ(f.ship().Latch, 0);
  f.frame(Stick(-1, 0, kDash));
  EXPECT_EQ(f.ship().Mode, 3);
}

TEST(PlayerShip, DashPushesFourUnitsAFrameUpToFourPixels) {
  struct Case {
    const char* what;
    int32_t x0, sx0, sy0, sx, sy, frames, vx, vy;
  };
  const Case cases[] = {
      {"right, 15 frames", 20 * 32, 1, 0, 1, 0, 15, 124, 0},
      {"right, 16 frames", 20 * 32, 1, 0, 1, 0, 16, 128, 0},
      {"right, 59 frames", 20 * 32, 1, 0, 1, 0, 59, 128, 0},
      {"reversed, 15 frames", kControlX, 1, 0, -1, 0, 15, 4, 0},
      {"reversed, 16 frames", kControlX, 1, 0, -1, 0, 16, 0, 0},
      {"reversed, 17 frames", kControlX, 1, 0, -1, 0, 17, -4, 0},
      {"reversed, 48 frames", kControlX, 1, 0, -1, 0, 48, -128, 0},
      {"reversed, 59 frames", kControlX, 1, 0, -1, 0, 59, -128, 0},
      {"stick let go", kControlX, 1, 0, 0, 0, 30, 64, 0},
      {"down-right, 20 frames", 20 * 32, 1, 1, 1, 1, 20, 128, 128},
      {"down-right, 19 frames", 20 * 32, 1, 1, 1, 1, 19, 128, 124},
      {"down-right turned up, 12 frames", 20 * 32, 1, 1, 1, -1, 12, 112, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShipFlight f;
    f.toControl();
    f.ship().X = c.x0;
    f.frame(Stick(c.sx0, c.sy0, kDash));
    f.frames(c.frames, Stick(c.sx, c.sy, kDash));
    EXPECT_EQ(f.ship().Mode, 3);
    EXPECT_EQ(f.ship().VX, c.vx);
    EXPECT_EQ(f.ship().VY, c.vy);
  }
}

TEST(PlayerShip, LossDuringADashKeepsTheDashPictureAndTheLatchUntilReleasedInControl) {
  ShipFlight f;
  f.toControl();
  f.frame(Stick(1, 0, kDash));
  f.frames(10, Stick(1, 0, kDash));
  ASSERT_EQ(f.ship().Mode, 3);
  f.ship().Mode = 0;  // what being hit does
  // The button let go during the wait and the entry does not count.
  for (int k = 1; k <= 110; ++k) {
    f.frame();
    ASSERT_EQ(f.ship().Anim, 1) << k;
    ASSERT_EQ(f.ship().Latch, 1) << k;
    ASSERT_EQ(f.t.w.sprites[static_cast<size_t>(f.ship().Spr)].Shape, 1) << k;
  }
  ASSERT_EQ(f.ship().Mode, 2);
  EXPECT_EQ(f.ship().X, kControlX);
  f.frame(Stick(1, 0, kDash));
  EXPECT_EQ(f.ship().Mode, 2);
  EXPECT_EQ(f.ship().Anim, 0);
  f.frame(Stick(1, 0));
  f.frame(Stick(1, 0, kDash));
  EXPECT_EQ(f.ship().Mode, 3);
  // The spacing counter, left at 1 by the lost dash, starts afresh: the first afterimage of the
  // new dash still comes on its third frame.
  for (int k = 1; k <= 3; ++k) {
    f.frame(Stick(1, 0, kDash));
    EXPECT_EQ(f.t.liveOfKind(kKindDashImage), k == 3 ? 1 : 0) << k;
  }
}

TEST(PlayerShip, DashIntoAnEdgeStopsShortAndCreepsUpToIt) {
  // The dash has no steering of its own, so only the final edge test keeps it on the screen; each
  // blocked frame costs the ship its speed on that axis, and it creeps on at 4 units a frame.
  struct Case {
    int32_t x0, y0, sx, sy, px, py;
  };
  const Case cases[] = {
      {290 * 32, kMidY, 1, 0, 304, 120},
      {30 * 32, kMidY, -1, 0, 16, 120},
      {5120, 215 * 32, 0, 1, 160, 228},
      {5120, 25 * 32, 0, -1, 160, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stick " << c.sx << "," << c.sy);
    ShipFlight f;
    f.toControl();
    f.ship().X = c.x0;
    f.ship().Y = c.y0;
    f.frame(Stick(c.sx, c.sy, kDash));
    ASSERT_EQ(f.ship().Mode, 3);
    for (int k = 1; k <= 40; ++k) {
      f.frame(Stick(c.sx, c.sy, kDash));
      ASSERT_TRUE(f.ship().X / 32 >= 16 && f.ship().X / 32 <= 304) << k;
      ASSERT_TRUE(f.ship().Y / 32 >= 12 && f.ship().Y / 32 <= 228) << k;
    }
    EXPECT_EQ(f.ship().X / 32, c.px);
    EXPECT_EQ(f.ship().Y / 32, c.py);
    EXPECT_LE(std::abs(f.ship().VX) + std::abs(f.ship().VY), 4);
  }
}

TEST(PlayerShip, LossResetsTheWeaponAndWaitsSixtyOneFramesOnceItsShotsAreGone) {
  ShipFlight f;
  f.toControl();
  GameObject& ship = f.ship();
  ship.Volleys() = 4;
  ship.Weapon() = 3;
  ship.ShotsPerVolley() = 1;
  f.frame(Stick(0, 0, kShot));
  f.frame();
  f.frame(Stick(0, 0, kShot));
  ASSERT_EQ(f.t.liveOfKind(kKindShotLarge), 2);
  ASSERT_EQ(ship.ShotMeter(), 2);
  ship.Mode = 0;
  f.frame();
  EXPECT_EQ(ship.Volleys(), 2);
  EXPECT_EQ(ship.Weapon(), 1);
  EXPECT_EQ(ship.ShotsPerVolley(), 1);
  EXPECT_EQ(ship.ShotMeter(), 3);  // the two shots still alive start the count
  f.frames(59);
  EXPECT_EQ(f.t.liveOfKind(kKindShotLarge), 0);
  EXPECT_EQ(ship.Mode, 0);
  f.frame();
  EXPECT_EQ(ship.Mode, 1);
}

TEST(PlayerShip, ShotMeterAllowsWholeVolleysOnTheScreen) {
  struct Case {
    int32_t allowed, weapon, shots;
    std::vector<int> volleys;
  };
  // Shots leave at x 200 pixels, move 12 a frame and are culled past 384: the main shot on its
  // 17th update, the side shots (11.6 pixels a frame from x 164) on their 20th. The ship sees a
  // deletion on the frame after it.
  const Case cases[] = {
      {2, 1, 1, {0, 8, 17, 25, 34}},  // the third shot waits for the first to go
      {2, 2, 3, {0, 8, 20, 28}},      // the third volley waits for three of the six shots
      {4, 1, 1, {0, 8, 16, 24, 32}},  // the meter never bites: the cooldown alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allowed << "/" << c.weapon << "/" << c.shots);
    ShipFlight f;
    f.toControl();
    f.ship().Volleys() = c.allowed;
    f.ship().Weapon() = c.weapon;
    f.ship().ShotsPerVolley() = c.shots;
    EXPECT_EQ(VolleyFrames(f, 40, [](int) { return true; }), c.volleys);
  }
}

TEST(PlayerShip, ReleasingTheShotButtonClearsTheCooldown) {
  struct Case {
    const char* pattern;  // H held, R released, frame by frame
    std::vector<int> volleys;
  };
  const Case cases[] = {
      {"HHHHHHHHHH", {0, 8}},
      {"HRHRHRH", {0, 2, 4, 6}},
      {"HHHRH", {0, 4}},
      {"HHHHHHRHH", {0, 7}},
      {"HR", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ShipFlight f;
    f.toControl();
    f.ship().Volleys() = 4;
    const std::string_view p = c.pattern;
    EXPECT_EQ(VolleyFrames(f, static_cast<int>(p.size()),
                           [p](int k) { return p[static_cast<size_t>(k)] == 'H'; }),
              c.volleys);
    if (p.back() == 'R') {
      EXPECT_EQ(f.ship().FireCooldown(), 0);
    }
  }
}

TEST(PlayerShip, VolleyByWeaponKindAndShotsPerVolley) {
  struct Made {
    int32_t kind, dx, dir;
  };
  struct Case {
    int32_t weapon, perVolley;
    std::vector<Made> shots;
    bool fires;
  };
  const Case cases[] = {
      {1, 1, {{kKindShotSmall, 768, 0}}, true},
      {2, 1, {{kKindShotMedium, 768, 0}}, true},
      {3, 1, {{kKindShotLarge, 768, 0}}, true},
      {1, 2, {{kKindShotSmall, 768, 0}, {kKindShotMedium, 0, 2}}, true},
      {3, 3, {{kKindShotLarge, 768, 0}, {kKindShotMedium, 0, 2}, {kKindShotMedium, 0, 62}}, true},
      {0, 2, {{kKindShotMedium, 0, 2}}, true},  // no such weapon: the side shot still leaves
      {2, 0, {}, false},                        // no shots per volley: nothing to fire
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << "/" << c.perVolley);
    World t;
    GameObject& ship = t.create(kPoolShip, kKindShip, 6000, 4000);
    ship.Mode = 2;
    ship.Volleys() = 4;
    ship.Weapon() = c.weapon;
    ship.ShotsPerVolley() = c.perVolley;
    t.g.input = Stick(0, 0, kShot);
    PlayerShip(t.g, ship);
    std::vector<int32_t> kinds;
    for (size_t k = 0; k < c.shots.size(); ++k) {
      const GameObject& s = t.obj(static_cast<int32_t>(k) + 1);
      ASSERT_TRUE(s.Used);
      EXPECT_EQ(s.Kind, c.shots[k].kind);
      EXPECT_EQ(s.X, 6000 + c.shots[k].dx);
      EXPECT_EQ(s.Y, 4000);
      EXPECT_EQ(s.Dir, c.shots[k].dir);
      EXPECT_EQ(s.Parent, 0);
    }
    EXPECT_FALSE(t.obj(static_cast<int32_t>(c.shots.size()) + 1).Used);
    EXPECT_EQ(t.liveOfKind(kKindMuzzleFlash), c.fires ? 1 : 0);
    if (c.fires) {
      // The muzzle flash waits at (0, 0) for its first update.
      EXPECT_EQ(t.obj(33).Kind, kKindMuzzleFlash);
      EXPECT_EQ(t.obj(33).X, 0);
      EXPECT_EQ(t.obj(33).Y, 0);
    }
    EXPECT_EQ(ship.ShotMeter(), c.perVolley);
    EXPECT_EQ(ship.FireCooldown(), c.fires ? 7 : 0);
    EXPECT_EQ(t.sounds(), c.fires ? std::vector<int32_t>{kSoundShot} : std::vector<int32_t>{});
  }
}

TEST(PlayerShip, AnyOtherPhaseOnlyFiresAndMoves) {
  World t;
  GameObject& ship = t.create(kPoolShip, kKindShip, 6000, 4000);
  ship.Mode = 7;
  ship.Volleys() = 2;
  ship.Weapon() = 1;
  ship.ShotsPerVolley() = 1;
  ship.VX = 32;
  t.g.input = Stick(-1, 1, kShot | kDash);
  PlayerShip(t.g, ship);
  EXPECT_EQ(ship.Mode, 7);
  EXPECT_EQ(ship.VX, 32);
  EXPECT_EQ(ship.VY, 0);
  EXPECT_EQ(ship.X, 6032);
  EXPECT_EQ(t.liveOfKind(kKindShotSmall), 1);
}

}  // namespace
}  // namespace xelto::test
