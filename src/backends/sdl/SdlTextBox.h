// A message box of our own, for the game's Japanese texts: SDL's X11 box draws with the X core
// fonts and shows them as mojibake whatever the locale. Ours is an SDL window with the text drawn
// by SDL2_ttf in a Japanese-capable font (VL Gothic from fonts-vlgothic, else IPA Gothic, else
// DejaVu Sans, which has no Japanese but keeps the English lines legible). Enter, Esc, Space, a
// click or closing the window ends it.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "backends/sdl/SdlPtr.h"

namespace xelto {

// The font the box draws in: XELTO_BOX_FONT when set (for tests; a file that is not there means
// none), else the first of the fonts above that is installed; empty when there is none.
std::string BoxFontPath();

// The box's picture for `text` (lines split at '\n') in the font at `fontPath`: the text in black
// on light grey with an OK button below; null when the font cannot be opened.
SdlSurfacePtr RenderTextBox(const std::string& fontPath, std::string_view text);

// Shows the box until the player answers it; false when it cannot be shown (no font, no window).
bool ShowTextBox(std::string_view title, std::string_view text);

}  // namespace xelto
