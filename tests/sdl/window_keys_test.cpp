// The keys the window keeps: F12 and Alt+Enter never reach the game's key handler.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace xelto
