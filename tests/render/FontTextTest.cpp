#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "render/FontText.h"
#include "render/Pixels.h"

namespace xelto {
namespace {

constexpr uint16_t kFill = 0xF00D;

// Every font pixel names its own position (value - 1 = x + 256 y); a few are transparent.
Surface FontSurface() {
  Surface s(256, 48);
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      s.Set(x, y, (x + y) % 5 == 0 ? 0 : static_cast<uint16_t>(1 + x + 256 * y));
    }
  }
  return s;
}

// The font pixel shown at a screen pixel, as (x, y); (-1, -1) when the back buffer shows through.
std::pair<int32_t, int32_t> Source(const BackBuffer& back, int32_t x, int32_t y) {
  const uint16_t p = back.At(x, y);
  if (p == kFill) return {-1, -1};
  return {(p - 1) % 256, (p - 1) / 256};
}

// Checks every screen pixel against the cell rule: byte i of `text` in cell (col + i, row).
void ExpectText(const BackBuffer& back, const Surface& font, int32_t col, int32_t row,
                const std::string& text, int32_t band) {
  for (int32_t y = 0; y < kBackH; ++y) {
    for (int32_t x = 0; x < kBackW; ++x) {
      uint16_t want = kFill;
      const int64_t i = x / 8 - int64_t{col};
      if (y / 8 == row && i >= 0 && i < static_cast<int64_t>(text.size()) && band >= 0 &&
          band <= 2) {
        const auto c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        if (c >= 32 && c <= 95) {
          const uint16_t p =
              font.At(8 * ((c - 32) % 32) + x % 8, 8 * ((c - 32) / 32) + 16 * band + y % 8);
          if (p != 0) want = p;
        }
      }
      ASSERT_EQ(back.At(x, y), want) << "screen " << x << "," << y;
    }
  }
}

struct TextCase {
  int32_t col, row;
  std::string text;
  int32_t band;
};

TEST(DrawFontText, EachByteFillsItsCellFromItsBand) {
  const Surface font = FontSurface();
  const std::vector<TextCase> cases = {
      {0, 0, "0123456789:;<=>?", 0},
      {2, 5, " !\"#$%&'()*+,-./", 1},
      {1, 29, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", 2},
      {3, 7,
       "Ab`C\x7f\x1f"
       "D\xff"
       "E",
       1},                 // bytes without glyphs keep their cells
      {38, 2, "ABCD", 0},  // cut at the right edge, no wrap
      {-2, 3, "ABCD", 2},  // cut at the left edge
      {0, 30, "HIDDEN", 0},
      {0, -1, "HIDDEN", 0},
      {5, 5, "", 0},
      {INT_MAX, 4, "FAR", 0},
      {INT_MIN, 4, "FAR", 0},
      {0, INT_MAX, "FAR", 0},
      {0, 4, "NO BAND", 3},
      {0, 4, "NO BAND", -1},
  };
  for (const TextCase& tc : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << tc.text << "\" at " << tc.col << "," << tc.row);
    BackBuffer back;
    back.Fill(kFill);
    DrawFontText(back, tc.col, tc.row, tc.text, tc.band, font, false);
    ExpectText(back, font, tc.col, tc.row, tc.text, tc.band);
  }
}

TEST(DrawFontText, DigitInBandOneAndCapitalInBandTwoComeFromTheirRows) {
  const Surface font = FontSurface();
  BackBuffer back;
  back.Fill(kFill);
  DrawFontText(back, 0, 0, "7", 1, font, false);
  DrawFontText(back, 0, 1, "K", 2, font, false);
  // '7' is glyph 23 of the upper row, 'K' glyph 11 of the lower one; (1, 0) of each is opaque.
  EXPECT_EQ(Source(back, 1, 0), std::make_pair(8 * 23 + 1, 16));
  EXPECT_EQ(Source(back, 1, 8), std::make_pair(8 * 11 + 1, 40));
}

TEST(DrawFontText, CentringPutsTheTextInTheMiddleOfTheLine) {
  const Surface font = FontSurface();
  // Length -> column: the halving truncates toward zero, so 43 bytes start at column -1.
  const std::vector<std::pair<size_t, int32_t>> cases = {{12, 14}, {1, 19},  {0, 20},  {40, 0},
                                                         {41, 0},  {42, -1}, {43, -1}, {45, -2}};
  for (auto [len, col] : cases) {
    SCOPED_TRACE(testing::Message() << len << " bytes");
    std::string text;
    for (size_t i = 0; i < len; ++i) text += static_cast<char>('A' + i % 26);
    BackBuffer back;
    back.Fill(kFill);
    DrawFontText(back, 99, 3, text, 0, font, true);
    ExpectText(back, font, col, 3, text, 0);
  }
}

TEST(DrawFontText, VeryLongTextIsSafe) {
  const Surface font = FontSurface();
  const std::string text(1 << 20, 'X');
  BackBuffer back;
  back.Fill(kFill);
  DrawFontText(back, -(1 << 19), 0, text, 0, font, false);
  ExpectText(back, font, -(1 << 19), 0, text, 0);
  back.Fill(kFill);
  DrawFontText(back, 0, 0, text, 0, font, true);
  ExpectText(back, font, (40 - (1 << 20)) / 2, 0, text, 0);
}

}  // namespace
}  // namespace xelto
