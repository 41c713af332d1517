// Text in the 8 x 8 bitmap font.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/Pixels.h"

namespace xelto {

// Draws text on the 40 x 30 grid of 8 x 8 cells in colour band `band` of the font surface.
// Bytes 32..95 have glyphs; any other byte leaves its cell empty.
void DrawFontText(BackBuffer& back, int32_t col, int32_t row, std::string_view text, int32_t band,
                  const Surface& font, bool centre);
// The same glyphs with the text's top left corner at pixel (x, y), for the shell's screens, which
// space their lines by pixels; what falls outside the picture is cut.
void DrawFontTextAt(BackBuffer& back, int32_t x, int32_t y, std::string_view text, int32_t band,
                    const Surface& font);

// Whole rows of the grid's cells with text drawn into them once, then drawn onto the back buffer
// as often as wanted, the same pixels as drawing the texts there: for text that changes seldom
// and is shown every frame (the head-up display).
class TextStrip {
 public:
  explicit TextStrip(int32_t rows);
  // Empties the strip (all colour key).
  void Clear();
  // As DrawFontText, into the strip's rows (row 0 is its first).
  void Text(int32_t col, int32_t row, std::string_view text, int32_t band, const Surface& font);
  // The strip with its first row at grid row `row`, colour key left out.
  void Draw(BackBuffer& back, int32_t row) const;

 private:
  Surface pixels_;
};

}  // namespace xelto
