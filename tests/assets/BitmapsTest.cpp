// The generated pictures against the shape table: sizes, depth, what lies inside and outside the
// shapes, and colours that survive the display's 16-bit conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "render/Pixels.h"
#include "world/Shapes.h"

namespace {

using xelto::kShapes;
using xelto::kSurfaceFiles;

// A 24-bit BMP read by hand, independent of the game's loader.
struct Picture {
  int32_t width = 0, height = 0;
  uint16_t bpp = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, top row first
  uint32_t At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y * width + x)]; }
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Reads the file; an empty picture (width 0) when it is missing or not a plain 24-bit BMP.
Picture ReadBmp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
  Picture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
  p.bpp = static_cast<uint16_t>(Le(b, 28, 2));
  const int32_t w = static_cast<int32_t>(Le(b, 18, 4)), h = static_cast<int32_t>(Le(b, 22, 4));
  const uint32_t offset = Le(b, 10, 4), compression = Le(b, 30, 4);
  if (p.bpp != 24 || compression != 0 || w <= 0 || h == 0) return p;
  const int32_t ah = h < 0 ? -h : h;
  const size_t row = static_cast<size_t>((w * 3 + 3) & ~3);
  if (offset + row * static_cast<size_t>(ah) > b.size()) return p;
  p.width = w, p.height = ah;
  p.px.resize(static_cast<size_t>(w * ah));
  for (int32_t y = 0; y < ah; ++y) {
    const size_t src = offset + row * static_cast<size_t>(h > 0 ? ah - 1 - y : y);
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = src + static_cast<size_t>(x) * 3;
      p.px[static_cast<size_t>(y * w + x)] =
          (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 1]} << 8) | b[at];
    }
  }
  return p;
}

class Bitmaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pics_ = new std::vector<Picture>();
    for (const auto& s : kSurfaceFiles) pics_->push_back(ReadBmp(s.file));
  }
  static void TearDownTestSuite() {
    delete pics_;
    pics_ = nullptr;
  }
  static const Picture& Pic(size_t surface) { return (*pics_)[surface]; }
  static std::vector<Picture>* pics_;
};
std::vector<Picture>* Bitmaps::pics_ = nullptr;

bool InAnyShape(int32_t surface, int32_t x, int32_t y) {
  for (const auto& s : kShapes)
    if (s.surface == surface && x >= s.rect.left && x < s.rect.right && y >= s.rect.top &&
        y < s.rect.bottom)
      return true;
  return false;
}

bool HasShapes(int32_t surface) {
  for (const auto& s : kShapes)
    if (s.surface == surface) return true;
  return false;
}

TEST_F(Bitmaps, EveryFileIs24BitAtItsSize) {
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i) {
    SCOPED_TRACE(kSurfaceFiles[i].file);
    ASSERT_EQ(Pic(i).bpp, 24);
    EXPECT_EQ(Pic(i).width, kSurfaceFiles[i].width);
    EXPECT_EQ(Pic(i).height, kSurfaceFiles[i].height);
  }
}

TEST_F(Bitmaps, EveryShapeShowsSomething) {
  for (size_t n = 0; n < kShapes.size(); ++n) {
    const auto& s = kShapes[n];
    const Picture& p = Pic(static_cast<size_t>(s.surface));
    ASSERT_GE(p.width, s.rect.right) << "shape " << n;
    ASSERT_GE(p.height, s.rect.bottom) << "shape " << n;
    int32_t lit = 0;
    for (int32_t y = s.rect.top; y < s.rect.bottom; ++y)
      for (int32_t x = s.rect.left; x < s.rect.right; ++x) lit += p.At(x, y) != 0;
    // A shape that is nearly empty would be a picture misplaced by a few pixels.
    EXPECT_GE(lit, s.rect.Width() * s.rect.Height() / 40) << "shape " << n;
  }
}

TEST_F(Bitmaps, NothingLiesOutsideTheShapes) {
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i) {
    const auto surface = static_cast<int32_t>(i);
    if (!HasShapes(surface)) continue;
    const Picture& p = Pic(i);
    int32_t stray = 0;
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x)
        if (p.At(x, y) != 0 && !InAnyShape(surface, x, y)) ++stray;
    EXPECT_EQ(stray, 0) << kSurfaceFiles[i].file;
  }
}

// A dark colour that becomes 0 in 16 bits would turn see-through in the game.
TEST_F(Bitmaps, NoColourVanishesInSixteenBits) {
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i) {
    const Picture& p = Pic(i);
    int32_t vanishing = 0;
    for (uint32_t c : p.px)
      if (c != 0 && xelto::Rgb565(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                  static_cast<uint8_t>(c)) == 0)
        ++vanishing;
    EXPECT_EQ(vanishing, 0) << kSurfaceFiles[i].file;
  }
}

// All pictures share one small master palette.
TEST_F(Bitmaps, OnePaletteForAllPictures) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i)
    colours.insert(Pic(i).px.begin(), Pic(i).px.end());
  EXPECT_LE(colours.size(), 40u);
  EXPECT_GE(colours.size(), 16u);
}

// Font: a glyph for every character 33..95 in each band, an empty space, and each band in its
// own colour family (white, red, gold).
TEST_F(Bitmaps, FontHasEveryGlyphInThreeBands) {
  const Picture& f = Pic(0);
  ASSERT_EQ(f.width, 256);
  for (int32_t band = 0; band < 3; ++band)
    for (int32_t c = 32; c <= 95; ++c) {
      const int32_t left = 8 * ((c - 32) % 32), top = 8 * ((c - 32) / 32) + 16 * band;
      int32_t lit = 0;
      for (int32_t y = top; y < top + 8; ++y)
        for (int32_t x = left; x < left + 8; ++x) lit += f.At(x, y) != 0;
      if (c == 32)
        EXPECT_EQ(lit, 0) << "band " << band;
      else
        EXPECT_GT(lit, 0) << "char " << c << " band " << band;
    }
  // The top row of the letter E (character 69: cell 5 of a band's second row): plain is
  // white-ish, alarm red-dominant, accent has red and green above blue.
  auto col = [&f](int32_t band) { return f.At(8 * 5 + 2, 8 + 16 * band); };
  const uint32_t plain = col(0), alarm = col(1), accent = col(2);
  EXPECT_GT(plain & 0xFF, 0xC0u);
  EXPECT_GT(alarm >> 16, ((alarm >> 8) & 0xFF) + 0x40);
  EXPECT_GT((accent >> 8) & 0xFF, (accent & 0xFF) + 0x40);
}

// The boss's lower jaw (shape 93) and the core (shape 96) share three columns of the sheet.
TEST_F(Bitmaps, BossJawAndCoreShareOnlyEmptyPixels) {
  const Picture& b = Pic(15);
  for (int32_t y = 112; y < 134; ++y)
    for (int32_t x = 112; x < 115; ++x) EXPECT_EQ(b.At(x, y), 0u) << x << "," << y;
}

// The front layer leaves the middle of the screen clear for the fight.
TEST_F(Bitmaps, FrontLayerKeepsTheMiddleClear) {
  const Picture& f = Pic(11);
  for (int32_t y = 64; y < 165; ++y)
    for (int32_t x = 0; x < f.width; ++x) ASSERT_EQ(f.At(x, y), 0u) << x << "," << y;
}

// The missile's sixteen pictures face their directions: frame k turns 22.5 degrees per step
// counter-clockwise on the screen from just above due right. The long axis of its pixels shows
// which way a picture points, up to a half turn.
TEST_F(Bitmaps, MissileFramesTurnCounterClockwise) {
  const Picture& m = Pic(17);
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t left = 32 * (k % 4), top = 32 * (k / 4);
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        if (m.At(left + x, top + y) == 0) continue;
        const double ux = x - 15.5, uy = 15.5 - y;  // y up, as the directions count
        n += 1, sx += ux, sy += uy, sxx += ux * ux, syy += uy * uy, sxy += ux * uy;
      }
    ASSERT_GT(n, 0);
    const double mx = sx / n, my = sy / n;
    const double axis =
        0.5 * std::atan2(2 * (sxy / n - mx * my), (sxx / n - mx * mx) - (syy / n - my * my));
    const double want = (22.5 * k + 8.4375) * 3.14159265358979 / 180.0;
    double diff = std::fmod(std::fabs(axis - want), 3.14159265358979);
    diff = std::min(diff, 3.14159265358979 - diff);
    EXPECT_LT(diff * 180.0 / 3.14159265358979, 12.0) << "frame " << k;
  }
}

}  // namespace
