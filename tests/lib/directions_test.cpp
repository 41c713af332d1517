/*
 * Checks 64-step direction tables against the circle they are cut from, then the functions that
 * turn positions into a direction, a unit step or a box overlap. Direction 0 points to +x and 16
 * to -y, so the numbers run anticlockwise on a screen whose y grows downward.
 */
#include "lib/Directions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "lib/Rect.h"

namespace xelto {
namespace {

TEST(Directions, TablesFollowTheTruncatedCircle) {
  for (int i = 0; i < 64; ++i) {
    const double a = 2.0 * M_PI * i / 64.0;
    // Truncation goes toward zero: for i = 8, 32 * cos(45°) is 22.6 and the entry 22.
    EXPECT_EQ(DirX[i], static_cast<int32_t>(std::trunc(32.0 * std::cos(a)))) << i;
    EXPECT_EQ(DirY[i], -static_cast<int32_t>(std::trunc(32.0 * std::sin(a)))) << i;
  }
}

TEST(Directions, TablesAreSymmetric) {
  // Starts at 1, since the mirror of 0 would be index 64, past the end.
  for (int i = 1; i < 64; ++i) {
    EXPECT_EQ(DirX[i], DirX[64 - i]) << i;
    EXPECT_EQ(DirY[i], -DirY[64 - i]) << i;
  }
  EXPECT_EQ(DirX[16], 0);
  EXPECT_EQ(DirX[48], 0);
  EXPECT_EQ(DirY[0], 0);
  EXPECT_EQ(DirY[32], 0);
  EXPECT_EQ(DirX[8], 22);
  EXPECT_EQ(DirY[8], -22);
}

struct Aim {
  int32_t dx, dy, dir;
};

TEST(Directions, GetDir64CountsStepsByTheRatioOfTheDistances) {
  // The step follows the ratio, not the true angle: 3 across and 1 up is 4, where the angle of
  // 18.4 degrees would be 3.3 steps. No distance at all gives 48.
  const Aim cases[] = {
      {1, 0, 0},   {0, -1, 16}, {-1, 0, 32},     {0, 1, 48},   {1, -1, 8},   {-1, -1, 24},
      {-1, 1, 40}, {1, 1, 56},  {0, 0, 48},      {3, -1, 4},   {1, -3, 12},  {16, -1, 1},
      {17, -1, 0}, {-5, 2, 36}, {10240, -32, 0}, {10, 10, 56}, {30, -10, 4},
  };
  for (const Aim& c : cases) {
    EXPECT_EQ(DirectionTo(100, 200, 100 + c.dx, 200 + c.dy), c.dir) << c.dx << "," << c.dy;
  }
}

TEST(Directions, GetDir64StaysInRangeForExtremeVectors) {
  // INT32_MIN has no positive counterpart in 32 bits.
  const int32_t v[] = {INT32_MIN, -100000, -1, 0, 1, 100000, INT32_MAX};
  for (int32_t a : v) {
    for (int32_t b : v) {
      const int32_t d = DirectionTo(0, 0, a, b);
      EXPECT_GE(d, 0);
      EXPECT_LE(d, 63);
    }
  }
}

TEST(Directions, CompareIntIsTheUnitStepTowardTheTarget) {
  EXPECT_EQ(StepToward(280, 280), 0);
  EXPECT_EQ(StepToward(0, 280), 1);
  EXPECT_EQ(StepToward(300, 280), -1);
}

TEST(RectHitTest, BoxesMustShareAPixel) {
  const Rect ship{152, 118, 168, 122};
  EXPECT_FALSE(RectHit(ship, {168, 100, 184, 140}, 0, 0));  // only touching
  EXPECT_TRUE(RectHit(ship, {167, 100, 183, 140}, 0, 0));
  EXPECT_FALSE(RectHit(ship, {100, 122, 200, 130}, 0, 0));
  EXPECT_TRUE(RectHit(ship, {100, 121, 200, 130}, 0, 0));
  // A box of zero width hits when its x lies strictly inside the other.
  EXPECT_TRUE(RectHit({160, 100, 160, 140}, ship, 0, 0));
  // The comparison is strict: 152 < 152 fails.
  EXPECT_FALSE(RectHit({152, 100, 152, 140}, ship, 0, 0));
}

}  // namespace
}  // namespace xelto
