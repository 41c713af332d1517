#include "render/FontText.h"

#include <algorithm>

namespace xelto {

namespace {

constexpr int64_t kCell = 8;
constexpr int64_t kGridCols = 40;
constexpr int32_t kBands = 3;
constexpr uint8_t kFirstGlyph = 32, kLastGlyph = 95;

}  // namespace

void DrawFontText(BackBuffer& back, int32_t col, int32_t row, std::string_view text, int32_t band,
                  const Surface& font, bool centre) {
  if (band < 0 || band >= kBands) return;
  // 64-bit cells: a far-off column or a very long text must not overflow on the way to the clip.
  int64_t first = col;
  if (centre) first = (kGridCols - static_cast<int64_t>(text.size())) / 2;
  const int64_t y = kCell * row;
  if (y <= -kCell || y >= kBackH) return;
  // Only the cells on the screen, columns 0..39, are visited.
  const int64_t i_begin = std::max<int64_t>(0, -first);
  const int64_t i_end = std::min<int64_t>(static_cast<int64_t>(text.size()), kGridCols - first);
  for (int64_t i = i_begin; i < i_end; ++i) {
    const auto c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
    if (c < kFirstGlyph || c > kLastGlyph) continue;  // no glyph, but the cell is still taken
    const int32_t g = c - kFirstGlyph;
    const int32_t left = 8 * (g % 32), top = 8 * (g / 32) + 16 * band;
    font.DrawKeyed(back, Rect{left, top, left + 8, top + 8},
                   static_cast<int32_t>(kCell * (first + i)), static_cast<int32_t>(y));
  }
}

void DrawFontTextAt(BackBuffer& back, int32_t x, int32_t y, std::string_view text, int32_t band,
                    const Surface& font) {
  if (band < 0 || band >= kBands || y <= -kCell || y >= kBackH) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t left = x + kCell * static_cast<int64_t>(i);
    if (left >= kBackW) break;
    if (left <= -kCell) continue;
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < kFirstGlyph || c > kLastGlyph) continue;
    const int32_t g = c - kFirstGlyph;
    const int32_t sx = 8 * (g % 32), sy = 8 * (g / 32) + 16 * band;
    font.DrawKeyed(back, Rect{sx, sy, sx + 8, sy + 8}, static_cast<int32_t>(left), y);
  }
}

}  // namespace xelto
