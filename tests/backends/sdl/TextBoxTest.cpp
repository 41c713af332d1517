// The message box of our own: the game's Japanese text drawn by the font, the same pixels as the
// font draws the line by itself, every glyph one the font has; without a font, no box (the caller
// falls back to SDL's, with the English lines).
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/sdl/SdlTextBox.h"

namespace xelto {
namespace {

constexpr const char* kJapanese = "'' は整数ではありません";
constexpr const char* kEnglish = "Xelto.ini [button] shot: '' is not a whole number";

uint32_t PixelAt(SDL_Surface* s, int x, int y) {
  return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFFu;
}

TEST(TextBox, DrawsTheGamesTextAsTheFontDoes) {
  const std::string font = BoxFontPath();
  ASSERT_FALSE(font.empty()) << "no font for the box (scripts/deps.sh installs fonts-vlgothic)";
  const SdlSurfacePtr box = RenderTextBox(font, std::string(kJapanese) + "\n" + kEnglish);
  ASSERT_TRUE(box);
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* f = TTF_OpenFont(font.c_str(), 16);
  ASSERT_NE(f, nullptr);
  // Every character of the game's text is one the font draws (no empty boxes in its place).
  Uint32 cp = 0;
  for (const char* p = kJapanese; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
    } else {
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool complete = c < 0x80 || (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80;
    if (complete) {
      EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << std::hex << cp;
    }
  }
  // Each line, drawn by the font alone on the box's paper, is the box's pixels where it stands.
  const int lineH = TTF_FontLineSkip(f);
  int y = 16;
  for (const char* line : {kJapanese, kEnglish}) {
    SDL_Surface* text = TTF_RenderUTF8_Blended(f, line, SDL_Color{0, 0, 0, 255});
    ASSERT_NE(text, nullptr);
    SDL_Surface* alone =
        SDL_CreateRGBSurfaceWithFormat(0, text->w, text->h, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_FillRect(alone, nullptr, SDL_MapRGB(alone->format, 236, 236, 236));
    SDL_BlitSurface(text, nullptr, alone, nullptr);
    int differ = 0, inked = 0;
    for (int yy = 0; yy < text->h; ++yy) {
      for (int xx = 0; xx < text->w; ++xx) {
        differ += PixelAt(alone, xx, yy) != PixelAt(box.get(), 16 + xx, y + yy);
        inked += PixelAt(alone, xx, yy) != 0xECECECu;
      }
    }
    EXPECT_EQ(differ, 0) << line;
    EXPECT_GT(inked, 200) << line;
    SDL_FreeSurface(alone);
    SDL_FreeSurface(text);
    y += lineH + 4;
  }
  TTF_CloseFont(f);
  TTF_Quit();
}

TEST(TextBox, NoFontNoBox) {
  setenv("XELTO_BOX_FONT", "/nonexistent/font.ttf", 1);
  EXPECT_EQ(BoxFontPath(), "");
  EXPECT_FALSE(ShowTextBox("title", "text"));
  unsetenv("XELTO_BOX_FONT");
  EXPECT_FALSE(RenderTextBox("", "text"));
}

}  // namespace
}  // namespace xelto
