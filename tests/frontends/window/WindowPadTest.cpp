// The window's pump with the pad and the focus, under SDL's dummy drivers: the keys the game's key
// handler gets for Start, Back and both, for the window losing its focus, and the pad's Guide
// opening the options screen, each played through the game's own key handler; the key that
// closes a screen held back from the game until it is let go.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "SimFixture.h"
#include "frontends/window/Window.h"
#include "world/World.h"

namespace xelto {
namespace {

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void Pad(int32_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = static_cast<Uint8>(button);
  Push(e);
}

void FocusLost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(e);
}

TEST(WindowPump, ThePadAndTheFocusAsTheGamesKeys) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("XELTO_NO_MESSAGEBOX", "1", 1);
  test::GameFolder folder;
  folder.Write("Xelto.ini", test::DefaultIni());
  folder.Write("data/stage01.dat", "");
  GameFolders folders;
  folders.program = folders.data = folder.Path("");
  folders.settings = folder.Path("Xelto.ini");
  folders.portable = true;
  Window window(folders);
  ASSERT_TRUE(window.Open(folders.settings.string(), false));
  FrameSession session(window.Devices(), SessionSetup{folders.settings.string()});
  ASSERT_TRUE(session.Start());
  window.Watch(session);
  FrameInput in;
  // One frame with the events pushed before it; the keys it handed the game.
  const auto frame = [&](auto&& push) {
    push();
    EXPECT_TRUE(window.Pump(in));
    std::vector<uint16_t> keys = in.keys;
    if (!window.RunScreens()) session.RunFrame(in);
    return keys;
  };
  const auto state = [&] { return session.World().state; };
  using V = std::vector<uint16_t>;

  EXPECT_EQ(frame([] {}), V{});
  EXPECT_EQ(frame([] { Pad(padbutton::kStart, true); }), V{27});  // pause
  EXPECT_EQ(state(), kStatePause);
  EXPECT_EQ(frame([] { FocusLost(); }), V{});  // in the pause: no second Esc, which would quit
  EXPECT_EQ(frame([] {
              Pad(padbutton::kStart, false);
              Pad(padbutton::kStart, true);
            }),
            V{13});
  EXPECT_EQ(state(), kStateTitle);  // resumed where it was
  EXPECT_EQ(frame([] { FocusLost(); }), V{27});
  EXPECT_EQ(state(), kStatePause);
  EXPECT_EQ(frame([] { Pad(padbutton::kBack, true); }), V{});
  EXPECT_EQ(frame([] { Pad(padbutton::kBack, false); }), V{82});  // to the title
  EXPECT_EQ(state(), kStateTitle);
  // The pad's Guide opens the options; while they are open, no frame of the game runs.
  const int64_t before = session.FramesRun();
  EXPECT_EQ(frame([] { Pad(padbutton::kGuide, true); }), V{});
  EXPECT_TRUE(window.Screens().Active());
  EXPECT_EQ(frame([] { Pad(padbutton::kStart, true); }), V{});  // to the screen, not the game
  EXPECT_EQ(session.FramesRun(), before);
  // B closes it as it comes: that frame is the game's again, and B, held, reaches nothing.
  EXPECT_EQ(frame([] { Pad(padbutton::kB, true); }), V{});
  EXPECT_FALSE(window.Screens().Active());
  EXPECT_EQ(session.FramesRun(), before + 1);
  // Esc closing the options goes no further; a second Esc in the same frame, after the first
  // was let go, is the game's and pauses it. (The dummy driver keeps no keyboard state of pushed
  // events, so that a held Esc reads as up and is not the dash that starts a game is the window
  // tests' under Xvfb, tests/e2e/comforts.test.sh.)
  const auto key = [](SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    Push(e);
  };
  EXPECT_EQ(frame([&] { key(SDL_SCANCODE_F1, true); }), V{});
  ASSERT_TRUE(window.Screens().Active());
  EXPECT_EQ(frame([&] {
              key(SDL_SCANCODE_F1, false);
              key(SDL_SCANCODE_ESCAPE, true);
            }),
            V{});
  EXPECT_FALSE(window.Screens().Active());
  EXPECT_EQ(state(), kStateTitle);
  EXPECT_EQ(frame([&] {
              key(SDL_SCANCODE_ESCAPE, false);
              key(SDL_SCANCODE_F1, true);
              key(SDL_SCANCODE_ESCAPE, true);
              key(SDL_SCANCODE_ESCAPE, false);
              key(SDL_SCANCODE_ESCAPE, true);
            }),
            V{27});
  EXPECT_EQ(state(), kStatePause);
  EXPECT_EQ(frame([&] { key(SDL_SCANCODE_ESCAPE, false); }), V{});
  EXPECT_EQ(frame([&] { key(SDL_SCANCODE_RETURN, true); }), V{13});
  EXPECT_EQ(state(), kStateTitle);
  EXPECT_EQ(frame([&] { key(SDL_SCANCODE_RETURN, false); }), V{});
  // Back held and Start in the pause: quit.
  EXPECT_EQ(frame([] { Pad(padbutton::kStart, true); }), V{27});
  EXPECT_EQ(frame([] {
              Pad(padbutton::kBack, true);
              Pad(padbutton::kStart, true);
            }),
            V{27});
  EXPECT_FALSE(session.Running());
  EXPECT_EQ(window.End(session), 0);
}

}  // namespace
}  // namespace xelto
