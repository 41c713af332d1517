#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/Pixels.h"
#include "render/Sprites.h"

namespace xelto {
namespace {

// It is not 0, so a transparent pixel wrongly copied to the screen shows up as a difference.
constexpr uint16_t kFill = 0xF00D;  // the back buffer's colour before drawing

// A surface with opaque runs of many lengths and transparent gaps, every opaque pixel distinct.
Surface PatternSurface(int32_t w, int32_t h, uint16_t base) {
  Surface s(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The first condition varies the gaps from row to row. Row 0 has holes at multiples of 7 and
      // row 1 where x % 7 is 2 or 5, while in row 3 no square fits and only the fixed gap from 6
      // to 8 remains.
      const bool hole = (x * x + 3 * y) % 7 == 0 || (x > 5 && x < 9);
      // The base must be above 0, or the first pixel could turn transparent. A 40 x 30 surface
      // with base 100 holds values from 100 to 1299.
      s.Set(x, y, hole ? 0 : static_cast<uint16_t>(base + x + w * y));
    }
  }
  return s;
}

// The plain per-pixel drawing that DrawKeyed must match.
void NaiveDraw(BackBuffer& back, const Surface& s, Rect src, int64_t x, int64_t y) {
  // Only the source loop is clamped to the surface. The 64-bit position lets x = INT_MAX be added
  // to without overflow.
  for (int64_t sy = std::max(0, src.top); sy < std::min(src.bottom, s.Height()); ++sy) {
    for (int64_t sx = std::max(0, src.left); sx < std::min(src.right, s.Width()); ++sx) {
      // The offset is taken from the unclamped src.left, so a rectangle that starts outside the
      // surface keeps its place: with left = -5 drawn at x = 0, source column 0 lands on screen
      // column 5.
      const int64_t dx = x + sx - src.left, dy = y + sy - src.top;
      const uint16_t p = s.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
      if (p != 0 && dx >= 0 && dx < kBackW && dy >= 0 && dy < kBackH) {
        back.px[static_cast<size_t>(dy * kBackW + dx)] = p;
      }
    }
  }
}

void ExpectSameBuffer(const BackBuffer& got, const BackBuffer& want) {
  // The whole buffers are compared first because equality is the usual result and this runs for
  // hundreds of positions. The loop below serves to name the first pixel that differs.
  if (got.px == want.px) return;
  for (int32_t y = 0; y < kBackH; ++y) {
    for (int32_t x = 0; x < kBackW; ++x) {
      ASSERT_EQ(got.At(x, y), want.At(x, y)) << "screen pixel " << x << "," << y;
    }
  }
}

// Calls `draw(rect, x, y)` for rectangles of a 40 x 30 surface in and beyond it, at places on the
// screen, beyond each of its edges and at the ends of the coordinates' range.
template <typename Draw>
void AtEveryEdgeAndBeyond(const Draw& draw) {
  const std::vector<Rect> rects = {{0, 0, 40, 30},   {3, 2, 21, 17},   {-5, -4, 12, 9},
                                   {30, 20, 60, 50}, {10, 10, 10, 20}, {12, 5, 4, 25}};
  std::vector<int32_t> xs = {INT_MIN, -100, -39, -25, -1, 0, 150, 290, 300, 319, 320, 400, INT_MAX};
  std::vector<int32_t> ys = {INT_MIN, -100, -29, -12, -1, 0, 100, 215, 239, 240, INT_MAX};
  for (const Rect& r : rects) {
    for (int32_t x : xs) {
      for (int32_t y : ys) {
        SCOPED_TRACE(testing::Message() << "rect " << r.left << "," << r.top << "," << r.right
                                        << "," << r.bottom << " at " << x << "," << y);
        draw(r, x, y);
      }
    }
  }
}

TEST(DrawKeyed, MatchesPlainDrawingAtEveryEdgeAndBeyond) {
  const Surface s = PatternSurface(40, 30, 100);
  AtEveryEdgeAndBeyond([&s](const Rect& r, int32_t x, int32_t y) {
    BackBuffer got, want;
    got.Fill(kFill), want.Fill(kFill);
    s.DrawKeyed(got, r, x, y);
    NaiveDraw(want, s, r, x, y);
    ExpectSameBuffer(got, want);
  });
}

// The half-strength copy (the ghost of practice) covers the pixels the whole one does and no
// others, each the mean of the two pictures' channels, none carried into the next channel.
TEST(DrawKeyedHalf, TheMeanOfBothPicturesWhereDrawKeyedDrawsAndNowhereElse) {
  const Surface s = PatternSurface(40, 30, 100);
  const auto mean = [](uint16_t a, uint16_t b) {
    const Rgb888 x = ExpandRgb565(a), y = ExpandRgb565(b);
    return std::array<int32_t, 3>{(x.r + y.r) / 2, (x.g + y.g) / 2, (x.b + y.b) / 2};
  };
  AtEveryEdgeAndBeyond([&](const Rect& r, int32_t x, int32_t y) {
    BackBuffer whole, half;
    whole.Fill(kFill), half.Fill(kFill);
    s.DrawKeyed(whole, r, x, y);
    s.DrawKeyedHalf(half, r, x, y);
    for (size_t i = 0; i < whole.px.size(); ++i) {
      if (whole.px[i] == kFill) {
        ASSERT_EQ(half.px[i], kFill) << "pixel " << i;
        continue;
      }
      const Rgb888 got = ExpandRgb565(half.px[i]);
      const auto want = mean(whole.px[i], kFill);
      // Within a step of the channel's 5 or 6 bits.
      ASSERT_NEAR(got.r, want[0], 8) << "pixel " << i;
      ASSERT_NEAR(got.g, want[1], 4) << "pixel " << i;
      ASSERT_NEAR(got.b, want[2], 8) << "pixel " << i;
    }
  });
  Surface white(1, 1);
  white.Set(0, 0, 0xFFFF);
  BackBuffer black;
  white.DrawKeyedHalf(black, {0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(black.px[0], (15 << 11) | (31 << 5) | 15);  // white over black: half of each channel
}

TEST(DrawKeyed, SeesPixelsSetAfterAnEarlierDraw) {
  // The first draw matters: if drawing keeps any record of which pixels are opaque, a later Set
  // must bring it up to date.
  Surface s = PatternSurface(16, 4, 1);
  BackBuffer back;
  s.DrawKeyed(back, {0, 0, 16, 4}, 0, 0);
  s.Set(7, 1, 0x4321);  // inside a transparent gap
  s.Set(0, 0, 0);       // an opaque pixel made transparent
  back.Fill(kFill);
  s.DrawKeyed(back, {0, 0, 16, 4}, 0, 0);
  EXPECT_EQ(back.At(7, 1), 0x4321);
  EXPECT_EQ(back.At(0, 0), kFill);
}

TEST(DrawKeyed, EmptySurfaceAndOutOfRangeSetAreHarmless) {
  Surface none;
  // A negative side must give an empty surface, with width 0, instead of a huge allocation.
  Surface negative(-4, 3);
  BackBuffer back;
  back.Fill(kFill);
  none.DrawKeyed(back, {0, 0, 10, 10}, 0, 0);
  negative.DrawKeyed(back, {0, 0, 10, 10}, 0, 0);
  negative.Set(-1, 0, 1);
  Surface s(4, 4);
  // Both coordinates have to be checked separately. In a 4 x 4 surface (4, 0) has flat index 4,
  // which is a valid position but belongs to (0, 1).
  s.Set(4, 0, 1), s.Set(0, 4, 1), s.Set(-1, -1, 1);
  s.DrawKeyed(back, {0, 0, 4, 4}, 0, 0);
  EXPECT_EQ(negative.Width(), 0);
  EXPECT_TRUE(std::all_of(back.px.begin(), back.px.end(), [](uint16_t p) { return p == kFill; }));
}

// Three surfaces, each a solid square of one colour, as shapes 0, 1 and 2.
struct Shapes {
  Surface red{6, 6}, green{6, 6}, blue{10, 4};
  // Declared after the surfaces, the registry is destroyed before them, so the addresses given to
  // Define stay valid for its whole life.
  SpriteRegistry reg;
  Shapes() {
    // One 10 x 6 loop fills all three surfaces. It relies on Set ignoring pixels outside a
    // surface, since red and green are 6 wide and blue is 4 high.
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 10; ++x)
        red.Set(x, y, 0xF800), green.Set(x, y, 0x07E0), blue.Set(x, y, 0x001F);
    }
    reg.Define(0, &red, {0, 0, 6, 6});
    reg.Define(1, &green, {0, 0, 6, 6});
    reg.Define(2, &blue, {2, 1, 9, 4});  // 7 x 3 from the middle
  }
};

using Slots = std::array<SpriteSlot, kSpriteSlots>;

TEST(SpriteRegistry, ShapeSizesOfDefinedEmptyAndOutOfRangeEntries) {
  Shapes sh;
  EXPECT_EQ(sh.reg.ShapeWidth(2), 7);
  EXPECT_EQ(sh.reg.ShapeHeight(2), 3);
  EXPECT_EQ(sh.reg.ShapeWidth(0), 6);
  // Entries 3 and 511 are in range but undefined; 512 is one past the last. Both kinds must report
  // size 0.
  for (int32_t n : {3, 511, 512, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(sh.reg.ShapeWidth(n), 0) << n;
    EXPECT_EQ(sh.reg.ShapeHeight(n), 0) << n;
  }
  sh.reg.Define(512, &sh.red, {0, 0, 6, 6});  // ignored
  sh.reg.Define(-1, &sh.red, {0, 0, 6, 6});
  // Shows that Define(512) was dropped and not clamped to the last entry.
  EXPECT_EQ(sh.reg.ShapeWidth(511), 0);
}

TEST(SpriteRegistry, HigherLevelsCoverLowerOnesAndLowerSlotsCoverHigherOnes) {
  Shapes sh;
  Slots slots{};
  // All at (10, 10): level 3 slots 40 (red) and 7 (green), level 1 slot 2 (blue) below them.
  slots[40] = {0, 10, 10, 3, 1};
  // The initialisers are shape, x, y, level and visible. Green covers x and y from 10 to 15, and
  // blue, 7 x 3, ends up wholly hidden behind green and the red of slot 300.
  slots[7] = {1, 10, 10, 3, 1};
  slots[2] = {2, 10, 10, 1, 1};
  // Level 5 red at (13, 10) covers the right half; level 0 green far left shows alone.
  slots[300] = {0, 13, 10, 5, 1};
  slots[511] = {1, 0, 0, 0, 1};
  BackBuffer back;
  back.Fill(kFill);
  sh.reg.DrawAll(back, slots);
  EXPECT_EQ(back.At(10, 10), 0x07E0);  // slot 7 in front of slot 40
  EXPECT_EQ(back.At(12, 15), 0x07E0);
  EXPECT_EQ(back.At(13, 10), 0xF800);  // slot 300 on top
  EXPECT_EQ(back.At(18, 15), 0xF800);
  // The red square of slot 300 spans columns 13 to 18 and rows 10 to 15, so row 16 is just below
  // it.
  EXPECT_EQ(back.At(16, 16), kFill);
  EXPECT_EQ(back.At(0, 0), 0x07E0);
  EXPECT_EQ(back.At(6, 0), kFill);
}

TEST(SpriteRegistry, SkipsHiddenSlotsAndSlotsOutsideTheRanges) {
  Shapes sh;
  Slots slots{};
  // The on-screen positions are 20 apart and the shapes at most 7 wide, so a slot drawn by mistake
  // would show at a place of its own.
  slots[0] = {0, 0, 0, 1, 0};     // hidden
  slots[1] = {0, 20, 0, 8, 1};    // level 8
  slots[2] = {0, 40, 0, -1, 1};   // level -1
  slots[3] = {512, 60, 0, 1, 1};  // shape 512
  slots[4] = {-1, 80, 0, 1, 1};   // shape -1
  slots[5] = {3, 100, 0, 1, 1};   // empty entry
  slots[6] = {INT_MIN, 120, 0, INT_MIN, 1};
  slots[7] = {0, INT_MAX, INT_MIN, 7, 1};  // far off the screen
  BackBuffer back;
  back.Fill(kFill);
  sh.reg.DrawAll(back, slots);
  EXPECT_TRUE(std::all_of(back.px.begin(), back.px.end(), [](uint16_t p) { return p == kFill; }));
}

TEST(SpriteRegistry, ManySpritesMatchPaintingInLevelAndSlotOrder) {
  // Pseudo-random slots, many off the edges; the reference paints level by level, and within a
  // level from the highest slot down, each sprite over what came before.
  Shapes sh;
  const Surface pattern = PatternSurface(24, 20, 500);
  sh.reg.Define(10, &pattern, {2, 3, 22, 19});
  const std::array<int32_t, 4> shapes = {0, 1, 2, 10};
  Slots slots{};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 134775813u + 1;
    return static_cast<int32_t>((static_cast<uint64_t>(seed) * n) >> 32);
  };
  for (size_t i = 0; i < slots.size(); i += 3) {
    slots[i] = {shapes[static_cast<size_t>(next(4))], next(360) - 20, next(280) - 20, next(8),
                static_cast<uint8_t>(next(5) != 0)};
  }
  BackBuffer got, want;
  got.Fill(kFill), want.Fill(kFill);
  sh.reg.DrawAll(got, slots);
  const std::array<const Surface*, 11> surf = {&sh.red, &sh.green, &sh.blue, nullptr,
                                               nullptr, nullptr,   nullptr,  nullptr,
                                               nullptr, nullptr,   &pattern};
  const std::array<Rect, 11> rect = {
      Rect{0, 0, 6, 6},  Rect{0, 0, 6, 6}, Rect{2, 1, 9, 4}, {}, {}, {}, {}, {}, {}, {},
      Rect{2, 3, 22, 19}};
  for (int32_t level = 0; level < 8; ++level) {
    for (int32_t i = kSpriteSlots - 1; i >= 0; --i) {
      const SpriteSlot& s = slots[static_cast<size_t>(i)];
      if (s.Visible && s.Level == level) {
        const auto n = static_cast<size_t>(s.Shape);
        NaiveDraw(want, *surf[n], rect[n], s.X, s.Y);
      }
    }
  }
  ExpectSameBuffer(got, want);
}

// A full-screen picture with transparent spots, its pixels telling their own position apart.
Surface LayerPicture() {
  Surface s(kBackW, kBackH);
  for (int32_t y = 0; y < kBackH; ++y) {
    for (int32_t x = 0; x < kBackW; ++x) {
      // The holes move two columns left with each row: 0, 37, 74 in row 0 and 35, 72 in row 1. A
      // picture shifted by a row or column therefore shows holes in the wrong places too.
      const bool hole = (x + 2 * y) % 37 == 0;
      // Adding 1 after the remainder keeps opaque pixels in 1..65000, so none turns transparent by
      // accident.
      s.Set(x, y, hole ? 0 : static_cast<uint16_t>(1 + (x * 211 + y * 17) % 65000));
    }
  }
  return s;
}

TEST(BgLayer, ScreenPixelShowsThePictureAtTheScrolledPositionWrapped) {
  const Surface pic = LayerPicture();
  BgLayer layer;
  layer.SetPicture(&pic, {0, 0, kBackW, kBackH});
  const std::vector<std::pair<int32_t, int32_t>> scrolls = {{0, 0},
                                                            {-5, 0},
                                                            {5, 0},
                                                            {319, 239},
                                                            {320, 240},
                                                            {-320, -240},
                                                            {-1, -1},
                                                            {1000003, 7},
                                                            {-1000003, -999999},
                                                            {INT_MAX, INT_MAX},
                                                            {INT_MIN, INT_MIN},
                                                            {INT_MIN + 1, INT_MAX - 1}};
  for (auto [sx, sy] : scrolls) {
    SCOPED_TRACE(testing::Message() << "scroll " << sx << "," << sy);
    BackBuffer back;
    back.Fill(kFill);
    layer.Draw(back, sx, sy);
    for (int32_t y = 0; y < kBackH; ++y) {
      for (int32_t x = 0; x < kBackW; ++x) {
        // The remainder in C++ keeps the sign of its left side, hence the second step: x = 0 with
        // scroll -5 gives -5, then 315. The sum is 64-bit because x + INT_MAX does not fit in 32.
        const auto px = static_cast<int32_t>(((int64_t{x} + sx) % kBackW + kBackW) % kBackW);
        const auto py = static_cast<int32_t>(((int64_t{y} + sy) % kBackH + kBackH) % kBackH);
        const uint16_t p = pic.At(px, py);
        ASSERT_EQ(back.At(x, y), p == 0 ? kFill : p) << "screen " << x << "," << y;
      }
    }
  }
}

TEST(BgLayer, ScrollMinusFiveShowsColumn315AtTheLeftEdge) {
  const Surface pic = LayerPicture();
  BgLayer layer;
  layer.SetPicture(&pic, {0, 0, kBackW, kBackH});
  BackBuffer back;
  layer.Draw(back, -5, 0);
  // Row 1 is opaque at both columns, since neither 315 + 2 nor 0 + 2 is a multiple of 37. In row 0
  // column 0 is a hole, which would leave the screen pixel as it was.
  EXPECT_EQ(back.At(0, 1), pic.At(315, 1));
  EXPECT_EQ(back.At(5, 1), pic.At(0, 1));
}

TEST(BgLayer, WithoutAPictureDrawsNothing) {
  BgLayer layer;
  BackBuffer back;
  back.Fill(kFill);
  layer.Draw(back, 3, 4);
  EXPECT_TRUE(std::all_of(back.px.begin(), back.px.end(), [](uint16_t p) { return p == kFill; }));
}

// The ways of drawing this processor runs; each test below sets them in turn and goes back to
// the one chosen at load.
std::vector<DrawPath> AvailablePaths() {
  std::vector<DrawPath> out;
  for (const DrawPath p : {DrawPath::Plain, DrawPath::Avx2, DrawPath::Avx512}) {
    if (DrawPathAvailable(p)) out.push_back(p);
  }
  return out;
}

class EachDrawPath : public ::testing::Test {
 protected:
  // Restoring in the destructor also covers a test that an ASSERT ends early, so the chosen way
  // does not leak into later tests.
  ~EachDrawPath() override { UseDrawPath(loaded_); }
  // Read while the fixture is built, before the test body can switch the way.
  const DrawPath loaded_ = CurrentDrawPath();
};

TEST_F(EachDrawPath, ThePlainWayIsAlwaysThere) {
  EXPECT_TRUE(DrawPathAvailable(DrawPath::Plain));
  EXPECT_TRUE(UseDrawPath(DrawPath::Plain));
  EXPECT_EQ(CurrentDrawPath(), DrawPath::Plain);
  // The name can be asked for whether or not this processor can run that way.
  EXPECT_EQ(DrawPathName(DrawPath::Avx512), "avx512");
}

// XELTO_DRAW picks a way the processor runs; anything else draws the widest way and says why:
// a name that is no way of drawing, or a way this processor lacks. Not set says nothing.
TEST(DrawPathChoice, AWayThatCannotBeHadIsSaidOnceWithTheWayDrawnInstead) {
  const DrawPath widest = ChooseDrawPath(nullptr, nullptr);
  struct Case {
    const char* value;
    std::optional<DrawPath> names;  // the way the value names, if any
  };
  const Case cases[] = {{nullptr, std::nullopt},      {"", std::nullopt},
                        {"plain", DrawPath::Plain},   {"avx2", DrawPath::Avx2},
                        {"avx512", DrawPath::Avx512}, {"AVX2", std::nullopt},
                        {"sse4", std::nullopt},       {"avx2 ", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    std::string why;
    const DrawPath got = ChooseDrawPath(c.value, &why);
    const bool runs = c.names && DrawPathAvailable(*c.names);
    EXPECT_EQ(got, runs ? *c.names : widest);
    const bool set = c.value != nullptr && *c.value != '\0';
    EXPECT_EQ(why.empty(), !set || runs) << why;
    if (!why.empty()) {
      EXPECT_NE(why.find(std::string("XELTO_DRAW=") + c.value), std::string::npos) << why;
      EXPECT_NE(why.find("drawing " + std::string(DrawPathName(widest))), std::string::npos) << why;
      EXPECT_NE(why.find(c.names ? "does not run" : "not a way of drawing"), std::string::npos)
          << why;
    }
  }
}

// Rows of every length up to a few blocks and of the whole screen, each with transparent runs of
// its own, drawn whole and cut by the screen's left and right edges: the ends of rows are where
// the ways differ.
TEST_F(EachDrawPath, RowsOfEveryLengthDrawAsPixelByPixel) {
  std::vector<int32_t> widths;
  // A 256-bit register holds 16 pixels and a 512-bit one 32, so widths up to 70 leave each
  // possible remainder after no block and after one block of 32.
  for (int32_t w = 1; w <= 70; ++w) widths.push_back(w);
  for (int32_t w : {127, 128, 129, 319, 320}) widths.push_back(w);
  for (const DrawPath path : AvailablePaths()) {
    // If the switch failed, the loop would quietly test the previous way again.
    ASSERT_TRUE(UseDrawPath(path));
    for (const int32_t w : widths) {
      // Row 0 all opaque, row 1 all transparent, the others mixed.
      Surface s(w, 6);
      for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          // The divisor grows with the row, so the gaps fall differently against the blocks: every
          // fourth pixel from x = 2 in row 2, every fifth from 3 in row 3, every sixth from 0 in
          // row 4.
          const bool hole = y == 1 || (y > 1 && (x * 7 + y * 3) % (y + 2) == 0);
          s.Set(x, y, hole ? 0 : static_cast<uint16_t>(1 + x + 400 * y));
        }
      }
      // The third position touches the right edge, the fourth cuts the row there and the last cuts
      // it at the left. For width 1 the last two are 320 and -1, wholly off the screen.
      for (const int32_t x : {0, 3, kBackW - w, kBackW - w / 2, -w / 2 - 1}) {
        SCOPED_TRACE(testing::Message() << DrawPathName(path) << ": width " << w << " at " << x);
        BackBuffer got, want;
        got.Fill(kFill), want.Fill(kFill);
        s.DrawKeyed(got, {0, 0, w, 6}, x, 5);
        NaiveDraw(want, s, {0, 0, w, 6}, x, 5);
        ExpectSameBuffer(got, want);
      }
    }
  }
}

// The pair drawn in one pass is the rear layer drawn on black with the front one over it.
void ExpectPairAsOneAfterTheOther(const BgLayer& back, int32_t rx, int32_t ry, const BgLayer& fore,
                                  int32_t fx, int32_t fy) {
  SCOPED_TRACE(testing::Message() << "rear " << rx << "," << ry << " front " << fx << "," << fy);
  BackBuffer got, want;
  got.Fill(kFill);
  BgLayer::DrawPair(got, back, rx, ry, fore, fx, fy);
  want.Fill(0);
  back.Draw(want, rx, ry);
  fore.Draw(want, fx, fy);
  ExpectSameBuffer(got, want);
}

TEST_F(EachDrawPath, LayerPairIsTheRearOnBlackWithTheFrontOverIt) {
  const Surface rear = LayerPicture(), front = PatternSurface(kBackW, kBackH, 7);
  BgLayer back, fore;
  back.SetPicture(&rear, {0, 0, kBackW, kBackH});
  fore.SetPicture(&front, {0, 0, kBackW, kBackH});
  // Equal and different offsets, each picture's wrap at either edge, scrolls out of range.
  const std::vector<std::array<int32_t, 4>> scrolls = {
      {0, 0, 0, 0},       {5, 3, 5, 3},      {1, 0, 319, 239},           {319, 1, 1, 0},
      {-7, -1, 100, 200}, {160, 120, 17, 9}, {INT_MIN, 3, INT_MAX, -240}};
  for (const DrawPath path : AvailablePaths()) {
    ASSERT_TRUE(UseDrawPath(path));
    for (const auto& [rx, ry, fx, fy] : scrolls) {
      SCOPED_TRACE(testing::Message() << DrawPathName(path));
      ExpectPairAsOneAfterTheOther(back, rx, ry, fore, fx, fy);
    }
  }
}

// Pictures with few colours between them are drawn from their numbered form in the ways that
// have one: the same pixels, at every scroll, with runs of every length around the wraps.
TEST_F(EachDrawPath, LayerPairOfFewColoursIsTheSameFromItsNumberedPictures) {
  auto picture = [](int32_t seed, int32_t colours) {
    Surface s(kBackW, kBackH);
    for (int32_t y = 0; y < kBackH; ++y) {
      for (int32_t x = 0; x < kBackW; ++x) {
        const bool hole = (x / (1 + y % 40) + seed) % 3 == 0;
        s.Set(x, y, hole ? 0 : static_cast<uint16_t>(0x1000 * seed + 1 + (x * 7 + y) % colours));
      }
    }
    return s;
  };
  const Surface rear = picture(1, 7), front = picture(2, 8);
  BgLayer back, fore;
  back.SetPicture(&rear, {0, 0, kBackW, kBackH});
  fore.SetPicture(&front, {0, 0, kBackW, kBackH});
  const auto top = WrappedPicture{front.Row(0), kBackW, 0, 0, front.OpaqueSpans().data(), 0};
  const auto bottom = WrappedPicture{rear.Row(0), kBackW, 0, 0, rear.OpaqueSpans().data(), 0};
  ASSERT_TRUE(IndexLayers(top, bottom)) << "16 colours with the colour key";
  const Surface many = picture(3, 16);
  const auto crowded = WrappedPicture{many.Row(0), kBackW, 0, 0, many.OpaqueSpans().data(), 0};
  EXPECT_FALSE(IndexLayers(top, crowded)) << "17 colours are not numbered";
  for (const DrawPath path : AvailablePaths()) {
    ASSERT_TRUE(UseDrawPath(path));
    for (int32_t fx = -3; fx < kBackW + 40; fx += 13) {
      for (const auto [rx, ry, fy] :
           {std::array<int32_t, 3>{0, 0, 0}, {fx / 2, 17, 239}, {319, 1, 5}}) {
        SCOPED_TRACE(testing::Message() << DrawPathName(path));
        ExpectPairAsOneAfterTheOther(back, rx, ry, fore, fx, fy);
      }
    }
  }
}

// The rear layer scrolls a pixel now and then, and the game keeps it as last drawn: every move,
// a new game's jump back to the start and a repainted picture show at once, under a front layer
// of empty rows, short stretches and stretches across its wrap.
TEST_F(EachDrawPath, LayerPairFollowsTheRearAsItMovesAndIsRepainted) {
  Surface rear(kBackW, kBackH), front(kBackW, kBackH);
  for (int32_t y = 0; y < kBackH; ++y) {
    for (int32_t x = 0; x < kBackW; ++x) {
      rear.Set(x, y, static_cast<uint16_t>(x % 5 == 0 ? 0 : 0x0800 + (x + 3 * y) % 6));
      const int32_t from = (y * 37) % kBackW, len = 1 + (y * 11) % 60;
      const bool inside = y % 3 == 0 ? false : ((x - from + kBackW) % kBackW) < len;
      front.Set(x, y, inside && x % 4 != 1 ? static_cast<uint16_t>(0xF000 + y % 5) : 0);
    }
  }
  BgLayer back, fore;
  back.SetPicture(&rear, {0, 0, kBackW, kBackH});
  fore.SetPicture(&front, {0, 0, kBackW, kBackH});
  for (const DrawPath path : AvailablePaths()) {
    ASSERT_TRUE(UseDrawPath(path));
    SCOPED_TRACE(testing::Message() << DrawPathName(path));
    for (int32_t rx = 0; rx < 40; ++rx) ExpectPairAsOneAfterTheOther(back, rx, 0, fore, 7 * rx, 0);
    ExpectPairAsOneAfterTheOther(back, 0, 0, fore, 0, 0);
    ExpectPairAsOneAfterTheOther(back, 0, 3, fore, 300, 2);
    rear.Set(1, 3, 0x0805);
    ExpectPairAsOneAfterTheOther(back, 0, 3, fore, 300, 2);
    rear.Set(1, 3, 0x0801);
  }
}

// A layer with less than a whole screen of picture (a smaller bitmap, a rectangle reaching out
// of it, no picture at all) is drawn the plain way, black where it has nothing.
TEST(BgLayer, PairWithoutAWholePictureIsDrawnOneAfterTheOther) {
  const Surface full = LayerPicture(), small = PatternSurface(100, 50, 3);
  struct Case {
    const Surface* rear;
    Rect rect;
  };
  // The first picture is smaller than its rectangle. The second rectangle has the full 320 columns
  // but starts at 10, so its last ten lie outside the surface. The third layer has no picture.
  for (const Case c : {Case{&small, {0, 0, kBackW, kBackH}}, Case{&full, {10, 0, 330, 240}},
                       Case{nullptr, {0, 0, kBackW, kBackH}}}) {
    BgLayer back, fore;
    back.SetPicture(c.rear, c.rect);
    fore.SetPicture(&full, {0, 0, kBackW, kBackH});
    BackBuffer got, want;
    got.Fill(kFill);
    BgLayer::DrawPair(got, back, 4, 2, fore, 9, 1);
    want.Fill(0);
    back.Draw(want, 4, 2);
    fore.Draw(want, 9, 1);
    ExpectSameBuffer(got, want);
  }
}

TEST(WritePng, RoundTripsTheExpandedPixels) {
  BackBuffer back;
  for (size_t i = 0; i < back.px.size(); ++i)
    back.px[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  // Sets the two extremes by hand, so full white and full black are among the pixels whatever the
  // formula gives.
  back.px[0] = 0xFFFF, back.px[1] = 0;
  const auto dir =
      std::filesystem::temp_directory_path() / ("xelto_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "shot.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(back, path, &error)) << error;

  png_image image{};
  // The simplified libpng interface wants a zeroed structure with the version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, static_cast<uint32_t>(kBackW));
  EXPECT_EQ(image.height, static_cast<uint32_t>(kBackH));
  // The format must be set before PNG_IMAGE_SIZE, which uses it for the buffer size, and before
  // the read, which converts to it: three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  for (size_t i = 0; i < back.px.size(); ++i) {
    const Rgb888 c = ExpandRgb565(back.px[i]);
    ASSERT_EQ(rgb[3 * i], c.r) << i;
    ASSERT_EQ(rgb[3 * i + 1], c.g) << i;
    ASSERT_EQ(rgb[3 * i + 2], c.b) << i;
  }
  // The loop trusts ExpandRgb565, so this literal checks it independently: five full bits must
  // widen to 255, not to 31 << 3 = 248.
  EXPECT_EQ(rgb[0], 255);  // white stays white

  // The folders in this path do not exist, so the write has to fail and name the file in its
  // error.
  EXPECT_FALSE(WritePng(back, (dir / "no" / "such" / "dir.png").string(), &error));
  EXPECT_NE(error.find("dir.png"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace xelto
