// The window's size and where the picture goes on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/SdlDisplay.h"

namespace xelto {
namespace {

TEST(ChooseScale, LargestWholeFactorThatFitsTheUsableArea) {
  struct Case {
    int32_t requested, w, h, scale;
  };
  const std::vector<Case> cases = {
      {0, 1920, 1040, 4},  // 1280 x 960 fits under a task bar; 1600 x 1200 does not
      {0, 1920, 1200, 5},  // 1600 x 1200 exactly
      {0, 1280, 960, 4},   {0, 1279, 960, 3},  {0, 1280, 959, 3},
      {0, 3840, 2100, 8},  // the height allows 8, the width 12
      {0, 7680, 4320, 8},  {0, 640, 480, 2},   {0, 800, 600, 2},
      {0, 320, 240, 1},    {0, 200, 150, 1},   // a desktop too small still gets factor 1
      {0, 0, 0, 1},
      {1, 3840, 2160, 1},  // asked for: kept, whatever the desktop
      {3, 640, 480, 3},    {8, 1920, 1080, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScale(c.requested, c.w, c.h), c.scale)
        << c.requested << " on " << c.w << "x" << c.h;
  }
}

TEST(ParseScale, FactorsOneToEightOrAutomatic) {
  EXPECT_EQ(ParseScale(""), 0);
  EXPECT_EQ(ParseScale("1"), 1);
  EXPECT_EQ(ParseScale("8"), 8);
  EXPECT_EQ(ParseScale("+3"), 3);
  for (const char* bad : {"0", "9", "-2", "x", "2x", "1.5", " ", "99999999999"}) {
    EXPECT_FALSE(ParseScale(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(Letterbox, CentredWholeFactorWithBlackAround) {
  struct Case {
    int32_t w, h;
    SDL_Rect r;
  };
  const std::vector<Case> cases = {
      {320, 240, {0, 0, 320, 240}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},   // 4 x; bars at the sides and top
      {1366, 768, {203, 24, 960, 720}},     // 3 x
      {2560, 1440, {320, 0, 1920, 1440}},   // 6 x
      {640, 479, {160, 119, 320, 240}},     // 1 x: 2 x would be 480 high
      {300, 200, {-10, -20, 320, 240}},     // smaller than the game: centred, cut
  };
  for (const Case& c : cases) {
    const SDL_Rect r = Letterbox(c.w, c.h);
    EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
  }
  // 3840 x 2160 is 12 x 9 screens of the game: the height allows 9.
  const SDL_Rect uhd = Letterbox(3840, 2160);
  EXPECT_EQ(uhd.w, 2880);
  EXPECT_EQ(uhd.h, 2160);
  EXPECT_EQ(uhd.x, 480);
  EXPECT_EQ(uhd.y, 0);
}

TEST(NearSixtyHz, OnlyRatesThatGiveSixtyFrames) {
  for (int32_t hz : {59, 60, 61}) EXPECT_TRUE(NearSixtyHz(hz)) << hz;
  for (int32_t hz : {0, 30, 50, 58, 62, 75, 120, 144}) EXPECT_FALSE(NearSixtyHz(hz)) << hz;
}

}  // namespace
}  // namespace xelto
