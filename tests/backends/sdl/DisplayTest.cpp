// The window's size and where the picture goes on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backends/sdl/SdlDisplay.h"

namespace xelto {
namespace {

TEST(ChooseScale, TheFactorAskedForOrTheLargestThatFitsTheUsableArea) {
  struct Case {
    int32_t requested, w, h, scale;
  };
  const std::vector<Case> cases = {
      {0, 1920, 1040, 4},  // 1280 x 960 fits under a task bar; 1600 x 1200 does not
      {0, 1920, 1200, 5},  // 1600 x 1200 exactly
      {0, 1280, 960, 4},  {0, 1279, 960, 3},  {0, 1280, 959, 3},
      {0, 3840, 2100, 8},  // the height allows 8, the width 12
      {0, 7680, 4320, 8}, {0, 640, 480, 2},   {0, 800, 600, 2},
      {0, 320, 240, 1},   {0, 200, 150, 1},    // a desktop too small still gets factor 1
      {0, 0, 0, 1},       {1, 3840, 2160, 1},  // asked for: kept where it fits
      {3, 960, 720, 3},   {3, 640, 480, 2},    // lowered to the largest that fits
      {8, 1920, 1080, 4}, {8, 1280, 1024, 4}, {8, 2560, 1920, 8},
      {5, 300, 200, 1},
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
      {320, 240, {0, 0, 320, 240}},       {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},  // 4 x; bars at the sides and top
      {1366, 768, {203, 24, 960, 720}},    // 3 x
      {2560, 1440, {320, 0, 1920, 1440}},  // 6 x
      {640, 479, {160, 119, 320, 240}},    // 1 x: 2 x would be 480 high
      {300, 200, {-10, -20, 320, 240}},    // smaller than the game: centred, cut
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

// A back buffer where every pixel differs from its neighbours.
BackBuffer Pattern() {
  BackBuffer back;
  for (size_t i = 0; i < back.px.size(); ++i)
    back.px[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  return back;
}

uint32_t XrgbAt(const BackBuffer& back, int32_t x, int32_t y) {
  const Rgb888 c = ExpandRgb565(back.At(x, y));
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

TEST(ScaleXrgb, EachGamePixelBecomesASquareAtItsPlace) {
  const BackBuffer back = Pattern();
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  struct Case {
    int32_t w, h, pitch;
  };
  // Exact fits, letterboxed outputs, a pitch wider than a row, and an output smaller than the
  // game, which is cut and must not be written outside.
  for (const Case c : {Case{320, 240, 320}, Case{640, 480, 640}, Case{700, 500, 704},
                       Case{1366, 768, 1366}, Case{300, 200, 300}, Case{641, 241, 650}}) {
    std::vector<uint32_t> out(static_cast<size_t>(c.pitch) * static_cast<size_t>(c.h) + 64,
                              kUntouched);
    const SDL_Rect where = Letterbox(c.w, c.h);
    const int32_t f = where.w / 320;
    ScaleXrgb(back, out.data(), c.w, c.h, c.pitch, where);
    int32_t wrong = 0;
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.pitch; ++x) {
        const uint32_t got = out[static_cast<size_t>(y * c.pitch + x)];
        const bool inside = x < c.w && x >= where.x && x < where.x + where.w && y >= where.y &&
                            y < where.y + where.h;
        const uint32_t want =
            inside ? XrgbAt(back, (x - where.x) / f, (y - where.y) / f) : kUntouched;
        wrong += got != want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
    for (size_t i = static_cast<size_t>(c.pitch) * static_cast<size_t>(c.h); i < out.size(); ++i) {
      ASSERT_EQ(out[i], kUntouched) << "wrote past the end for " << c.w << "x" << c.h;
    }
  }
}

TEST(ScaleXrgb, RedrawsOnlyThePixelGroupsThatChanged) {
  const BackBuffer first = Pattern();
  std::vector<uint32_t> out(640 * 480);
  const SDL_Rect where = Letterbox(640, 480);
  ScaleXrgb(first, out.data(), 640, 480, 640, where);
  BackBuffer second = first;
  second.px[5 * 320 + 7] ^= 0xFFFF;    // game row 5, group 0..7
  second.px[5 * 320 + 16] ^= 0xFFFF;   // and group 16..23
  second.px[9 * 320 + 319] ^= 0xFFFF;  // the last group of row 9
  // Mark the output so that a pixel drawn again shows.
  std::fill(out.begin(), out.end(), 0x00ABCDEFu);
  ScaleXrgb(second, out.data(), 640, 480, 640, where, &first);
  auto redrawn = [&](int32_t gx, int32_t gy) {
    for (int32_t y = 2 * gy; y < 2 * gy + 2; ++y) {
      for (int32_t x = 2 * gx; x < 2 * gx + 2; ++x) {
        const uint32_t p = out[static_cast<size_t>(y * 640 + x)];
        if (p == 0x00ABCDEFu) return false;
        EXPECT_EQ(p, XrgbAt(second, gx, gy)) << gx << "," << gy;
      }
    }
    return true;
  };
  for (int32_t gy = 0; gy < 240; ++gy) {
    for (int32_t gx = 0; gx < 320; ++gx) {
      const bool changed = (gy == 5 && (gx < 8 || (gx >= 16 && gx < 24))) || (gy == 9 && gx >= 312);
      ASSERT_EQ(redrawn(gx, gy), changed) << gx << "," << gy;
    }
  }
}

bool Inside(const std::vector<SDL_Rect>& rects, int32_t x, int32_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const SDL_Rect& r) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
  });
}

// What the display is handed after a present: every output pixel that changed lies in one of the
// rectangles, a still picture gives none, and neighbouring changes are joined into few.
TEST(ChangedTiles, EveryChangedPixelIsInARectangleAndAStillPictureHasNone) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> pixels;  // game pixels that change
    int32_t outW, outH;
    size_t rects;
  };
  std::vector<std::pair<int32_t, int32_t>> column, all;
  for (int32_t y = 0; y < 240; ++y) column.push_back({100, y});
  for (int32_t y = 0; y < 240; ++y) {
    for (int32_t x = 0; x < 320; ++x) all.push_back({x, y});
  }
  const std::vector<Case> cases = {
      {"still", {}, 640, 480, 0},
      {"one pixel", {{7, 5}}, 640, 480, 1},
      {"the last pixel", {{319, 239}}, 640, 480, 1},
      {"two tiles apart in a row", {{0, 0}, {200, 3}}, 640, 480, 2},
      {"neighbouring tiles", {{31, 0}, {32, 7}}, 640, 480, 1},
      {"a column down the screen", column, 640, 480, 1},
      {"everything", all, 640, 480, 1},
      {"everything, letterboxed", all, 1366, 768, 1},
      {"on an output smaller than the game", {{10, 20}, {309, 219}}, 300, 200, 2},
  };
  const BackBuffer first = Pattern();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackBuffer second = first;
    for (auto [x, y] : c.pixels) second.px[static_cast<size_t>(y * 320 + x)] ^= 0x5555;
    const SDL_Rect where = Letterbox(c.outW, c.outH);
    std::vector<uint32_t> before(static_cast<size_t>(c.outW * c.outH));
    ScaleXrgb(first, before.data(), c.outW, c.outH, c.outW, where);
    std::vector<uint32_t> after = before;
    ChangedTiles changed;
    changed.Clear();
    ScaleXrgb(second, after.data(), c.outW, c.outH, c.outW, where, &first, &changed);
    std::vector<SDL_Rect> rects;
    changed.Rects(where, c.outW, c.outH, rects);
    EXPECT_EQ(changed.Any(), !c.pixels.empty());
    EXPECT_EQ(rects.size(), c.rects);
    for (const SDL_Rect& r : rects) {
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= c.outW &&
                  r.y + r.h <= c.outH);
    }
    int32_t outside = 0;
    for (int32_t y = 0; y < c.outH; ++y) {
      for (int32_t x = 0; x < c.outW; ++x) {
        const size_t i = static_cast<size_t>(y * c.outW + x);
        outside += before[i] != after[i] && !Inside(rects, x, y);
      }
    }
    EXPECT_EQ(outside, 0);
  }
}

// Runs of tiles join downwards only where they span the same columns.
TEST(ChangedTiles, RunsJoinDownOnlyOverTheSameColumns) {
  ChangedTiles t;
  t.Clear();
  t.Mark(0, 0, 64);      // tile row 0: columns 0-1
  t.Mark(8, 0, 64);      // tile row 1: the same
  t.Mark(16, 0, 32);     // tile row 2: column 0 only
  t.Mark(23, 300, 320);  // and column 9
  std::vector<SDL_Rect> rects;
  t.Rects({0, 0, 320, 240}, 320, 240, rects);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].x, 0);
  EXPECT_EQ(rects[0].w, 64);
  EXPECT_EQ(rects[0].h, 16);
  EXPECT_EQ(rects[1].y, 16);
  EXPECT_EQ(rects[1].w, 32);
  EXPECT_EQ(rects[2].x, 288);
  EXPECT_EQ(rects[2].h, 8);
}

TEST(ScaleXrgb, WhiteStaysWhiteAndColoursExpandByBitReplication) {
  BackBuffer back;
  back.px[0] = 0xFFFF;
  back.px[1] = 0xF800;
  back.px[2] = 0x0841;  // the lowest step of each channel
  uint32_t out[3] = {};
  ScaleXrgb(back, out, 3, 1, 3, {0, 0, 320, 240});
  EXPECT_EQ(out[0], 0xFFFFFFu);
  EXPECT_EQ(out[1], 0xFF0000u);
  EXPECT_EQ(out[2], 0x080808u);
}

TEST(SoftwareGl, KnowsMesasProcessorRasterisers) {
  for (const char* s :
       {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa X11 swrast"}) {
    EXPECT_TRUE(SoftwareGl(s)) << s;
  }
  for (const char* s :
       {"", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)",
        "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce GTX 1060/PCIe/SSE2"}) {
    EXPECT_FALSE(SoftwareGl(s)) << s;
  }
}

TEST(NearSixtyHz, OnlyRatesThatGiveSixtyFrames) {
  for (int32_t hz : {59, 60, 61}) EXPECT_TRUE(NearSixtyHz(hz)) << hz;
  for (int32_t hz : {0, 30, 50, 58, 62, 75, 120, 144}) EXPECT_FALSE(NearSixtyHz(hz)) << hz;
}

}  // namespace
}  // namespace xelto
