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

}  // namespace xelto
