// The six stage enemies and the steering step they share with the boss's missile.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EnemyFixture.h"
#include "lib/Directions.h"

namespace xelto::test {
namespace {

// Headings run 0..63 counterclockwise: 0 is right, 16 up, 32 left. Y grows downward, so Dy(16) is
// negative. Positions count 32 units to a pixel, and one table step is one pixel long: Dx(32) is
// -32.
int32_t Dx(int32_t d) { return DirX[static_cast<size_t>(d)]; }
int32_t Dy(int32_t d) { return DirY[static_cast<size_t>(d)]; }

// One steering step: from heading d, with the wanted direction a, the next heading must be want.
struct SteerCase {
  int32_t d, a, want;
};

TEST(SteerStep, TurnsTheShorterWayAndDownWhenOpposite) {
  // From 10 to 50 is 40 steps up but 24 down, so the answer is 9. The pairs 32 apart, such as 10
  // and 42, have no shorter way and pin the tie rule, also across the wrap: 0 towards 32 gives 63.
  const std::vector<SteerCase> cases = {{10, 20, 11}, {10, 50, 9},  {0, 63, 63}, {63, 0, 0},
                                        {10, 42, 9},  {42, 10, 41}, {5, 5, 5},   {0, 32, 63},
                                        {32, 0, 31},  {50, 10, 51}, {1, 33, 0},  {62, 30, 61},
                                        {0, 1, 1},    {63, 62, 62}};
  for (const auto& c : cases) {
    EXPECT_EQ(SteerStep(c.d, c.a), c.want) << c.d << " -> " << c.a;
  }
}

TEST(SteerStep, StaysInRangeForEveryPair) {
  for (int32_t d = 0; d < 64; ++d) {
    for (int32_t a = 0; a < 64; ++a) {
      const int32_t n = SteerStep(d, a);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, 63);
      // Adding 64 before the remainder keeps the difference from going negative: 63 to 0 gives 1,
      // a step up, and 0 to 63 gives 63, a step down.
      const int32_t moved = (n - d + 64) % 64;
      ASSERT_TRUE(d == a ? moved == 0 : (moved == 1 || moved == 63)) << d << " " << a;
    }
  }
}

// The stage's VX of -48 carries the enemy for four frames. The fifth takes one steering step and
// replaces that speed with twice the table's, two pixels a frame.
TEST(HomingEnemy, FirstFourFramesWithTheStageSpeed) {
  World t(1);
  PlaceShip(t, 20, 200);
  GameObject& e = t.create(kPoolEnemy, kKindHoming, 9600, 3200, 0, 32, -48);
  for (int32_t f = 1; f <= 4; ++f) {
    HomingEnemy(t.g, e);
    EXPECT_EQ(e.X, 9600 - 48 * f);
    EXPECT_EQ(e.Y, 3200);
    EXPECT_EQ(e.Dir, 32);
    EXPECT_EQ(e.Anim, 8);
  }
  // Taken before the fifth call, from the position the enemy has not yet left. The ship is to the
  // left and below, so the aim lies above 32 and the step goes to 33.
  const int32_t aim = DirectionTo(e.X, e.Y, t.obj(0).X, t.obj(0).Y);
  ASSERT_GT(aim, 32);
  HomingEnemy(t.g, e);
  EXPECT_EQ(e.Dir, 33);
  EXPECT_EQ(e.VX, Dx(33) * 2);
  EXPECT_EQ(e.VY, Dy(33) * 2);
  EXPECT_EQ(e.X, 9600 - 48 * 4 + Dx(33) * 2);
  EXPECT_EQ(e.Y, 3200 + Dy(33) * 2);
  EXPECT_EQ(e.Anim, 8);
}

TEST(HomingEnemy, TurnsEveryFifthFrameUntil595ThenFliesStraight) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindHoming, 9600, 3200, 0, 0, 0);
  std::vector<int32_t> turns;
  for (int32_t f = 1; f <= 800; ++f) {
    // Keep the ship a quarter turn to the enemy's left, so that it always wants to turn.
    const int32_t side = (e.Dir + 16) % 64;
    // Moved again before each call, since the enemy's own turn and step would otherwise change the
    // angle. A target that stays 16 headings ahead means a missing turn can only come from the
    // timer.
    t.obj(0).X = e.X + Dx(side) * 100;
    t.obj(0).Y = e.Y + Dy(side) * 100;
    const int32_t dir = e.Dir, x = e.X, y = e.Y, vx = e.VX, vy = e.VY;
    HomingEnemy(t.g, e);
    if (e.Dir != dir) turns.push_back(f);
    // Frame 600 would be the next multiple of five, so it is the first frame that shows the
    // steering has ended.
    if (f >= 600) {
      EXPECT_EQ(e.Dir, dir);
      EXPECT_EQ(e.VX, vx);
      EXPECT_EQ(e.VY, vy);
      EXPECT_EQ(e.X, x + vx);
      EXPECT_EQ(e.Y, y + vy);
    }
    EXPECT_EQ(e.Anim, e.Dir / 4);
  }
  // 595 / 5 = 119 turns, the first on frame 5 and the last on frame 595.
  ASSERT_EQ(turns.size(), 119u);
  for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i], 5 * static_cast<int32_t>(i + 1));
}

TEST(HomingEnemy, TargetExactlyBehindTurnsToTheLowerNumber) {
  World t(1);
  PlaceShip(t, 10, 100);
  // Heading right, the ship to its left.
  GameObject& e = t.create(kPoolEnemy, kKindHoming, 200 * 32, 100 * 32, 0, 0, 0);
  // Five calls reach the first turn. With no stage speed the enemy has not moved by then, so the
  // aim is still exactly 32, opposite to heading 0.
  for (int32_t f = 0; f < 5; ++f) HomingEnemy(t.g, e);
  EXPECT_EQ(e.Dir, 63);
}

TEST(HoverEnemy, EntersHoversSixHundredAndOneFramesAndLeaves) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindHover, 300 * 32, 120 * 32, 0, 0);
  int32_t f = 0;
  // Entering at one pixel per frame; the switch comes with the move to x 239.
  while (e.Mode == kHoverEnter) {
    // Ends the test if the mode never changes, where the loop would otherwise run forever.
    ASSERT_LT(f, 2000) << "still entering";
    const int32_t x = e.X;
    HoverEnemy(t.g, e);
    ++f;
    EXPECT_EQ(e.X, x - 32);
    EXPECT_EQ(e.Y, 120 * 32);
  }
  // 300 - 61 = 239: the line is tested after the move, and 239 is the first whole pixel below 240.
  EXPECT_EQ(f, 61);
  EXPECT_EQ(e.X / 32, 239);
  const int32_t hoverX = e.X;
  const int32_t startY = e.Y;
  int32_t hoverFrames = 0, minY = e.Y, maxY = e.Y;
  std::vector<int32_t> dy;
  while (e.Mode == kHoverSwing) {
    ASSERT_LT(hoverFrames, 2000) << "still hovering";
    const int32_t y = e.Y;
    HoverEnemy(t.g, e);
    ++hoverFrames;
    EXPECT_EQ(e.X, hoverX);
    dy.push_back(e.Y - y);
    minY = std::min(minY, e.Y);
    maxY = std::max(maxY, e.Y);
    // 64 phases of five frames make 320. The first phase lasts only four, so the swing's last
    // frame falls in the starting phase again.
    if (hoverFrames == 320) {
      EXPECT_EQ(e.Y, startY) << "one swing lasts 320 frames";
    }
  }
  EXPECT_EQ(hoverFrames, 601);
  // The phase runs backwards through DirY: 63 for four frames, then 62 for five.
  EXPECT_EQ((std::vector<int32_t>(dy.begin(), dy.begin() + 10)),
            (std::vector<int32_t>{3, 3, 3, 3, 6, 6, 6, 6, 6, 9}));
  // Half a swing adds up to about 102 pixels of travel in one direction, which the two bounds
  // bracket loosely.
  EXPECT_GT(maxY - minY, 90 * 32);
  EXPECT_LT(maxY - minY, 110 * 32);
  for (int32_t k = 1; k <= 50; ++k) {
    const int32_t x = e.X, y = e.Y;
    HoverEnemy(t.g, e);
    EXPECT_EQ(e.X, x - 64);
    EXPECT_EQ(e.Y, y);
    EXPECT_EQ(e.Mode, kHoverLeave);
  }
}

TEST(HoverEnemy, CreatedLeftOfTheLineHoversFromItsFirstFrame) {
  // 240 is the boundary case: the first move takes it to 239, so the same frame already switches
  // to hovering.
  for (const int32_t px : {240, 200}) {
    World t(1);
    GameObject& e = t.create(kPoolEnemy, kKindHover, px * 32, 120 * 32, 0, 0);
    HoverEnemy(t.g, e);
    EXPECT_EQ(e.Mode, kHoverSwing) << px;
    EXPECT_EQ(e.X, px * 32 - 32) << px;
  }
}

TEST(HoverEnemy, AnimationFollowsTheTableEveryThirdFrame) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindHover, 300 * 32, 120 * 32, 0, 0);
  std::vector<int32_t> shapes;
  // 27 frames stay well inside the 61 of the entry, so only the animation timer is at work. The
  // nine samples cover two rounds of 57, 58, 59, 58 and the start of a third.
  for (int32_t f = 1; f <= 27; ++f) {
    HoverEnemy(t.g, e);
    if (f % 3 == 0) shapes.push_back(e.Shape + e.Anim);
  }
  EXPECT_EQ(shapes, (std::vector<int32_t>{57, 58, 59, 58, 57, 58, 59, 58, 57}));
}

TEST(DiveEnemy, TakesTheVerticalAimOnceOnPassingX240) {
  World t(1);
  PlaceShip(t, 100, 200);
  GameObject& e = t.create(kPoolEnemy, kKindDive, 260 * 32, 40 * 32);
  int32_t diveFrame = 0;
  for (int32_t f = 1; f <= 100; ++f) {
    const int32_t x = e.X, y = e.Y, mode = e.Mode;
    // Computed before the call because the enemy aims from where it stands before its move.
    const int32_t aim = DirectionTo(x, y, t.obj(0).X, t.obj(0).Y);
    DiveEnemy(t.g, e);
    EXPECT_EQ(e.X, x - 48);
    if (mode == kDiveLevel && e.Mode == kDiveAimed) {
      diveFrame = f;
      EXPECT_LT(x / 32, 240) << "tested before the move";
      EXPECT_EQ(e.VY, Dy(aim));
      PlaceShip(t, 100, 10);  // the ship moves away: the dive keeps its course
    }
    // Holds on the aiming frame too: the new VY already moves the enemy in the frame that sets it.
    // VX keeps its -48 throughout.
    EXPECT_EQ(e.Y, y + e.VY);
  }
  // At 1.5 pixels a frame, frame 14 starts at 240.5, which truncates to 240 and does not pass.
  // Frame 15 starts at 239.
  EXPECT_EQ(diveFrame, 15);
  // Still downward although the ship has since gone above the enemy, so the aim was not taken
  // again.
  EXPECT_GT(e.VY, 0);
}

TEST(DiveEnemy, CreatedLeftOfTheLineDivesAtOnceAndFlaps) {
  World t(1);
  PlaceShip(t, 20, 20);
  GameObject& e = t.create(kPoolEnemy, kKindDive, 200 * 32, 200 * 32);
  std::vector<int32_t> anims;
  for (int32_t f = 1; f <= 12; ++f) {
    DiveEnemy(t.g, e);
    if (f == 1) {
      EXPECT_EQ(e.VY, Dy(DirectionTo(200 * 32, 200 * 32, 20 * 32, 20 * 32)));
    }
    anims.push_back(e.Anim);
  }
  // The first flip comes on the third frame, then one every three frames.
  EXPECT_EQ(anims, (std::vector<int32_t>{0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}));
}

TEST(ZigzagEnemy, TakesItsCoursesEvery61FramesAndKeepsDueRight) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindZigzag, 300 * 32, 100 * 32, 0, 0, -20);
  // Course in force from each frame on.
  struct Leg {
    int32_t from, dir;
  };
  // Six courses 61 frames apart, 6 * 61 = 366 being the last. Heading 56 is down and to the right.
  const std::vector<Leg> legs = {{61, 32}, {122, 32}, {183, 56}, {244, 32}, {305, 56}, {366, 0}};
  for (int32_t f = 1; f <= 700; ++f) {
    const int32_t x = e.X, y = e.Y;
    ZigzagEnemy(t.g, e);
    int32_t vx = -20, vy = 0;
    for (const Leg& l : legs) {
      // Later legs overwrite earlier ones, so the list must stay in ascending order: frame 200
      // passes 61, 122 and 183 and ends with 56.
      if (f >= l.from) vx = Dx(l.dir), vy = Dy(l.dir);
    }
    ASSERT_EQ(e.VX, vx) << f;
    ASSERT_EQ(e.VY, vy) << f;
    ASSERT_EQ(e.X, x + vx) << f;
    ASSERT_EQ(e.Y, y + vy) << f;
  }
  // Index of the sixth course. The run to 700 goes well past 427, where a seventh would have
  // begun.
  EXPECT_EQ(ZigzagWords::Of(e).course, 5);
}

TEST(ZigzagEnemy, StandsStillWithoutStageSpeedAndSpinsItsBlades) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindZigzag, 300 * 32, 100 * 32, 0, 0, 0);
  std::vector<int32_t> anims;
  // Stops one frame before the first course at 61 would set the enemy moving.
  for (int32_t f = 1; f <= 60; ++f) {
    ZigzagEnemy(t.g, e);
    EXPECT_EQ(e.X, 300 * 32);
    EXPECT_EQ(e.Y, 100 * 32);
    if (f % 5 == 0) anims.push_back(e.Anim);
  }
  EXPECT_EQ(anims, (std::vector<int32_t>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3}));
}

TEST(SineEnemy, FliesLeftOnA128FrameWave) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindSine, 330 * 32, 120 * 32, 0, 0);
  std::vector<int32_t> dy, anims;
  int32_t minY = e.Y, maxY = e.Y;
  for (int32_t f = 1; f <= 128; ++f) {
    const int32_t y = e.Y;
    SineEnemy(t.g, e);
    EXPECT_EQ(e.X, 330 * 32 - 32 * f);
    dy.push_back(e.Y - y);
    anims.push_back(e.Anim);
    minY = std::min(minY, e.Y);
    maxY = std::max(maxY, e.Y);
  }
  // The first phase lasts one frame and the following ones two, so 64 phases fill 128 frames. The
  // wave starts upward, the opposite of the hover's swing.
  EXPECT_EQ((std::vector<int32_t>(dy.begin(), dy.begin() + 6)),
            (std::vector<int32_t>{0, -3, -3, -6, -6, -9}));
  EXPECT_EQ((std::vector<int32_t>(anims.begin(), anims.begin() + 9)),
            (std::vector<int32_t>{0, 0, 1, 1, 1, 0, 0, 0, 1}));
  // One full wave cancels out, so the enemy is back at its starting height.
  EXPECT_EQ(e.Y, 120 * 32);
  EXPECT_EQ(e.Dir, 0);
  EXPECT_GT(maxY - minY, 35 * 32);
  EXPECT_LT(maxY - minY, 45 * 32);
}

TEST(LoopEnemy, FourLoopsAfter121StraightFramesEachAndNoFifth) {
  World t(1);
  PlaceShip(t, 20, 60);
  GameObject& e = t.create(kPoolEnemy, kKindLoop, 330 * 32, 120 * 32, 0, 32);
  std::vector<int32_t> loopsAt;  // straight frames flown when a spin starts
  int32_t spinFrames = 0, straight = 0;
  for (int32_t f = 1; f <= 5000; ++f) {
    const int32_t mode = e.Mode, x = e.X, y = e.Y, dir = e.Dir;
    LoopEnemy(t.g, e);
    // The mode from before the call decides what the frame does: the frame that switches to the
    // spin still flies its step and counts as straight.
    if (mode == kLoopStraight) {
      ++straight;
      EXPECT_EQ(e.X, x + Dx(dir));
      EXPECT_EQ(e.Y, y + Dy(dir));
      if (e.Mode == kLoopSpin) loopsAt.push_back(straight);
    } else {
      EXPECT_EQ(e.X, x) << "turns in place";
      EXPECT_EQ(e.Y, y);
    }
    if (mode == kLoopSpin) {
      ++spinFrames;
      EXPECT_EQ(e.Dir, (dir + 1) % 64);
    }
    EXPECT_EQ(e.Anim, e.Dir / 4);
  }
  // Counted in straight frames only, so the spins and turns between the loops do not shift these
  // multiples of 121.
  EXPECT_EQ(loopsAt, (std::vector<int32_t>{121, 242, 363, 484}));
  EXPECT_EQ(spinFrames, 4 * 64);
  // Thousands of frames remain after the fourth loop, and the enemy is still flying straight at
  // the end.
  EXPECT_EQ(e.Mode, kLoopStraight);
}

TEST(LoopEnemy, AlreadyFacingAfterTheSpinWaitsOneFrame) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindLoop, 300 * 32, 120 * 32, 0, 32);
  PlaceShip(t, 10, 120);  // due left all along
  std::vector<int32_t> xs, modes;
  for (int32_t f = 1; f <= 190; ++f) {
    LoopEnemy(t.g, e);
    xs.push_back(e.X);
    modes.push_back(e.Mode);
  }
  // Straight 1..121, spin 122..185 (back at heading 32), the one turn frame 186, straight again.
  EXPECT_EQ(modes[120], kLoopSpin);
  EXPECT_EQ(modes[183], kLoopSpin);
  EXPECT_EQ(modes[184], kLoopFaceShip);
  EXPECT_EQ(LoopWords::Of(e).notedHeading, 32);
  EXPECT_EQ(modes[185], kLoopStraight);
  EXPECT_EQ(xs[185], xs[184]) << "the turn frame neither turns nor moves";
  EXPECT_EQ(xs[186], xs[185] - 32);
  EXPECT_EQ(xs[120], 300 * 32 - 121 * 32);
  EXPECT_EQ(xs[184], xs[120]);
}

TEST(LoopEnemy, KeepsTurningUpwardUntilFacingTheNotedDirection) {
  World t(1);
  GameObject& e = t.create(kPoolEnemy, kKindLoop, 300 * 32, 120 * 32, 0, 32);
  // Where it stops after 121 frames; the ship straight above that point.
  PlaceShip(t, 300 - 121, 20);
  int32_t turnFrames = 0;
  // 121 straight frames and 64 of spin, which ends back at heading 32.
  for (int32_t f = 1; f <= 185; ++f) LoopEnemy(t.g, e);
  ASSERT_EQ(e.Mode, kLoopFaceShip);
  EXPECT_EQ(LoopWords::Of(e).notedHeading, 16);
  EXPECT_EQ(e.Dir, 32);
  while (e.Mode == kLoopFaceShip) {
    ASSERT_LT(turnFrames, 2000) << "still turning";
    LoopEnemy(t.g, e);
    ++turnFrames;
  }
  // SteerStep would go from 32 to 16 in 16 steps down. This turn only counts up, so it takes the
  // long way round.
  EXPECT_EQ(turnFrames, 49) << "48 turns 33..63, 0..16 and the frame that finds it facing";
  EXPECT_EQ(e.Dir, 16);
}

}  // namespace
}  // namespace xelto::test
