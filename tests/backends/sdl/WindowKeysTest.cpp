// The keys the window keeps: F12 and Alt+Enter never reach the game's key handler.
#include <gtest/gtest.h>

#include <optional>

#include "backends/sdl/SdlKeys.h"

namespace xelto {
namespace {

TEST(WindowKeys, F12AndAltEnterBelongToTheWindow) {
  EXPECT_EQ(WindowKeyOf(SDLK_F12, KMOD_NONE), WindowKey::Screenshot);
  EXPECT_EQ(WindowKeyOf(SDLK_F12, KMOD_LSHIFT), WindowKey::Screenshot);
  EXPECT_EQ(WindowKeyOf(SDLK_RETURN, KMOD_LALT), WindowKey::ToggleFullScreen);
  EXPECT_EQ(WindowKeyOf(SDLK_KP_ENTER, KMOD_RALT), WindowKey::ToggleFullScreen);
  // Enter alone, Alt alone and the game's own keys go to the game.
  EXPECT_EQ(WindowKeyOf(SDLK_RETURN, KMOD_NONE), WindowKey::None);
  EXPECT_EQ(WindowKeyOf(SDLK_LALT, KMOD_LALT), WindowKey::None);
  EXPECT_EQ(WindowKeyOf(SDLK_ESCAPE, KMOD_NONE), WindowKey::None);
  EXPECT_EQ(WindowKeyOf(SDLK_r, KMOD_LALT), WindowKey::None);
  EXPECT_EQ(WindowKeyOf(SDLK_F11, KMOD_NONE), WindowKey::None);
}

// What reaches the pause screen: a modifier or an Alt/Super combination there would resume the
// game behind another window, a repeated Esc would quit it.
TEST(WindowKeys, OnlyPlainPressesReachTheGame) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    bool repeat;
    std::optional<uint16_t> vk;
  };
  const Case cases[] = {
      {SDLK_ESCAPE, KMOD_NONE, false, 27},
      {SDLK_ESCAPE, KMOD_NONE, true, std::nullopt},
      {SDLK_z, KMOD_NONE, true, 90},
      {SDLK_r, KMOD_NONE, false, 82},
      {SDLK_r, KMOD_LSHIFT, false, 82},
      {SDLK_r, KMOD_LCTRL, false, 82},
      {SDLK_LSHIFT, KMOD_LSHIFT, false, std::nullopt},
      {SDLK_RCTRL, KMOD_RCTRL, false, std::nullopt},
      {SDLK_LALT, KMOD_LALT, false, std::nullopt},
      {SDLK_RALT, KMOD_RALT, false, std::nullopt},
      {SDLK_MODE, KMOD_MODE, false, std::nullopt},
      {SDLK_LGUI, KMOD_LGUI, false, std::nullopt},
      {SDLK_CAPSLOCK, KMOD_CAPS, false, std::nullopt},
      {SDLK_NUMLOCKCLEAR, KMOD_NUM, false, std::nullopt},
      {SDLK_TAB, KMOD_LALT, false, std::nullopt},
      {SDLK_RETURN, KMOD_RALT, false, std::nullopt},
      {SDLK_a, KMOD_LGUI, false, std::nullopt},
      {SDLK_ESCAPE, KMOD_LALT, false, std::nullopt},
      // Caps Lock or Num Lock switched on changes nothing about the other keys.
      {SDLK_z, KMOD_CAPS | KMOD_NUM, false, 90},
      {SDLK_TAB, KMOD_NONE, false, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameKeyOf(c.sym, c.mod, c.repeat), c.vk)
        << SDL_GetKeyName(c.sym) << " mod " << c.mod << " repeat " << c.repeat;
  }
}

}  // namespace
}  // namespace xelto
