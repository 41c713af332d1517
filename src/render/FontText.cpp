#include "render/FontText.h"

#include <algorithm>

namespace xelto {

namespace {

constexpr int64_t kCell = 8;
constexpr int64_t kGridCols = 40;
constexpr int32_t kBands = 3;
constexpr uint8_t kFirstGlyph = 32, kLastGlyph = 95;

// Each glyph of the text that lands in columns 0..39 of a grid `rows` cells high: `draw` gets
// the glyph's rectangle in the font surface and the pixel of its cell's top left corner.
template <typename Draw>
void ForEachGlyph(int32_t col, int32_t row, int64_t rows, std::string_view text, int32_t band,
                  bool centre, Draw&& draw) {
  if (band < 0 || band >= kBands) return;
  // 64-bit cells: a far-off column or a very long text must not overflow on the way to the clip.
  int64_t first = col;
  if (centre) first = (kGridCols - static_cast<int64_t>(text.size())) / 2;
  const int64_t y = kCell * row;
  if (y <= -kCell || y >= kCell * rows) return;
  // Only the cells on the screen, columns 0..39, are visited.
  const int64_t i_begin = std::max<int64_t>(0, -first);
  const int64_t i_end = std::min<int64_t>(static_cast<int64_t>(text.size()), kGridCols - first);
  for (int64_t i = i_begin; i < i_end; ++i) {
    const auto c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
    if (c < kFirstGlyph || c > kLastGlyph) continue;  // no glyph, but the cell is still taken
    const int32_t g = c - kFirstGlyph;
    const int32_t left = 8 * (g % 32), top = 8 * (g / 32) + 16 * band;
    draw(Rect{left, top, left + 8, top + 8}, static_cast<int32_t>(kCell * (first + i)),
         static_cast<int32_t>(y));
  }
}

}  // namespace

void DrawFontText(BackBuffer& back, int32_t col, int32_t row, std::string_view text, int32_t band,
                  const Surface& font, bool centre) {
  ForEachGlyph(col, row, kBackH / kCell, text, band, centre,
               [&](Rect glyph, int32_t x, int32_t y) { font.DrawKeyed(back, glyph, x, y); });
}

TextStrip::TextStrip(int32_t rows)
    : pixels_(kBackW, static_cast<int32_t>(kCell) * std::clamp(rows, 0, kBackH / 8)) {}

void TextStrip::Clear() {
  for (int32_t y = 0; y < pixels_.Height(); ++y) {
    for (int32_t x = 0; x < pixels_.Width(); ++x) pixels_.Set(x, y, 0);
  }
}

void TextStrip::Text(int32_t col, int32_t row, std::string_view text, int32_t band,
                     const Surface& font) {
  ForEachGlyph(col, row, pixels_.Height() / kCell, text, band, false,
               [&](Rect glyph, int32_t x, int32_t y) {
                 for (int32_t gy = glyph.top; gy < std::min(glyph.bottom, font.Height()); ++gy) {
                   for (int32_t gx = glyph.left; gx < std::min(glyph.right, font.Width()); ++gx) {
                     const uint16_t p = font.At(gx, gy);
                     if (p != 0) pixels_.Set(x + gx - glyph.left, y + gy - glyph.top, p);
                   }
                 }
               });
}

void TextStrip::Draw(BackBuffer& back, int32_t row) const {
  pixels_.DrawKeyed(back, {0, 0, pixels_.Width(), pixels_.Height()}, 0,
                    static_cast<int32_t>(kCell) * row);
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
