// The SDL back end for real, under SDL's dummy video and audio drivers: the window, the picture
// it shows, its pacing, the sound device without files, and the small clocks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlDisplay.h"
#include "backends/sdl/SdlInput.h"
#include "backends/sdl/SdlSystem.h"

namespace xelto {
namespace {

class SdlBackEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs this with the dummy drivers; a run by hand gets them too.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK |
                       SDL_INIT_GAMECONTROLLER | SDL_INIT_AUDIO),
              0)
        << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

// A picture with all the corner colours and some between.
BackBuffer Stripes() {
  BackBuffer back;
  const std::vector<uint16_t> colours = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x1234};
  for (int32_t y = 0; y < kBackH; ++y) {
    for (int32_t x = 0; x < kBackW; ++x) {
      back.px[static_cast<size_t>(y * kBackW + x)] = colours[static_cast<size_t>(x + y) % 7];
    }
  }
  return back;
}

// How many pixels of the window (w x h, rows `pitch` pixels apart) differ from the back buffer
// scaled by 2.
int32_t WrongPixels(const BackBuffer& back, const uint32_t* shown, int32_t w, int32_t h,
                    int32_t pitch) {
  int32_t wrong = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const Rgb888 c = ExpandRgb565(back.At(x / 2, y / 2));
      const uint32_t want = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
      wrong += (shown[static_cast<size_t>(y * pitch + x)] & 0xFFFFFF) != want;
    }
  }
  return wrong;
}

TEST_F(SdlBackEnd, WindowShowsTheBackBufferExactlyScaled) {
  SdlDisplay display(2);
  int w = 0, h = 0;
  SDL_GetWindowSize(display.Window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(display.Scale(), 2);
  // The dummy driver has no graphics card and no refresh rate.
  EXPECT_EQ(display.OutputMode(), Output::Framebuffer);
  EXPECT_EQ(display.PacingMode(), Pacing::Timer);
  EXPECT_TRUE(display.TestMode(320, 240, 16));
  EXPECT_FALSE(display.TestMode(100000, 240, 16));

  const BackBuffer back = Stripes();
  display.Present(back);
  SDL_Surface* s = SDL_GetWindowSurface(display.Window());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->format->format, SDL_PIXELFORMAT_RGB888);
  EXPECT_EQ(WrongPixels(back, static_cast<const uint32_t*>(s->pixels), w, h, s->pitch / 4), 0);
}

TEST_F(SdlBackEnd, RendererOutputShowsTheSamePixels) {
  setenv("XELTO_OUTPUT", "renderer", 1);
  SdlDisplay display(2);
  unsetenv("XELTO_OUTPUT");
  ASSERT_EQ(display.OutputMode(), Output::Renderer);
  const BackBuffer back = Stripes();
  display.Present(back);
  SDL_Renderer* r = SDL_GetRenderer(display.Window());
  ASSERT_NE(r, nullptr);
  std::vector<uint32_t> shown(640 * 480);
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), 640 * 4), 0)
      << SDL_GetError();
  EXPECT_EQ(WrongPixels(back, shown.data(), 640, 480, 640), 0);
}

// On the wall clock, so it runs alone (a suite named *Timing).
class SdlTiming : public SdlBackEnd {};

// Thirty presents, every other one after a blank wait, take thirty frames of the 60 Hz grid
// (500 ms); unpaced they would take next to nothing, and a blank wait that cost a frame of its
// own would make them 45 frames (750 ms). A busy machine can only add time, so every run must
// take at least 29 frames and the fastest of three must come closer to 30 frames than to 45.
TEST_F(SdlTiming, PresentsComeSixtyPerSecondAndABlankWaitDoesNotCostAFrame) {
  constexpr double kFrameMs = 1000.0 / 60;
  SdlDisplay display(1);
  BackBuffer back;
  display.Present(back);  // onto the grid
  using Clock = std::chrono::steady_clock;
  double fastest = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 30; ++i) {
      if (i % 2) display.WaitVBlank();
      display.Present(back);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_GT(ms, 29 * kFrameMs) << "run " << run;
    fastest = std::min(fastest, ms);
  }
  EXPECT_LT(fastest, 37.5 * kFrameMs);
  EXPECT_EQ(display.FramesPresented(), 91);
}

TEST_F(SdlBackEnd, FullScreenOnTheDesktop) {
  SdlDisplay display(1);
  ASSERT_TRUE(display.SwitchFullScreen(320, 240, 16));
  EXPECT_TRUE(SDL_GetWindowFlags(display.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  const BackBuffer back = Stripes();
  display.Present(back);
  // The desktop's size now, the picture letterboxed in it.
  SDL_Surface* s = SDL_GetWindowSurface(display.Window());
  ASSERT_NE(s, nullptr);
  SDL_DisplayMode mode{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  EXPECT_EQ(s->w, mode.w);
  EXPECT_EQ(s->h, mode.h);
  const SDL_Rect where = Letterbox(s->w, s->h);
  const auto* px = static_cast<const uint32_t*>(s->pixels);
  const int32_t pitch = s->pitch / 4;
  EXPECT_EQ(px[0] & 0xFFFFFF, 0u);  // black border
  EXPECT_EQ(px[(where.y + 1) * pitch + where.x + where.w / 320] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SdlBackEnd, SoundWithoutItsFilesIsSilentAndSaysWhich) {
  SdlAudio audio;
  ASSERT_TRUE(audio.Open()) << "the dummy audio driver should open";
  EXPECT_GT(audio.Rate(), 0);
  SdlSound sound(audio);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(sound.LoadWave(0, "no/such/file.wav"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no/such/file.wav"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  sound.Play(0);  // nothing loaded: nothing plays, nothing breaks
  sound.Play(-1);
  sound.Play(99);
  EXPECT_FALSE(sound.LoadWave(8, "wav/shot.wav"));
}

TEST_F(SdlBackEnd, MusicWithoutSoundFontOrDeviceIsUnavailable) {
  SdlAudio audio;
  SdlMusic none(audio, "");
  EXPECT_FALSE(none.Available());
  EXPECT_FALSE(none.Load(0, "odn201.mid", nullptr));
  none.Start(0, true);
  EXPECT_FALSE(none.Playing());
}

TEST_F(SdlBackEnd, InputWithoutDevicesIsTheKeyboardAlone) {
  SdlInput input("");
  input.Reinit();
  input.Latch();
  EXPECT_EQ(input.Read(), InputState{});
  input.DevicesChanged();
  EXPECT_FALSE(input.HasDevice());
}

TEST_F(SdlBackEnd, MessageBoxesGoToStandardErrorWhenBoxesAreOff) {
  setenv("XELTO_NO_MESSAGEBOX", "1", 1);
  SdlMessageBox box(nullptr, true);
  testing::internal::CaptureStderr();
  box.Warning("フル画面が使用出来ません");
  box.Error("'x' は整数ではありません");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "xelto: フル画面が使用出来ません\nxelto: 'x' は整数ではありません\n");
}

// In milliseconds: at least the 20 slept, and far fewer than the 20,000 of a clock in microseconds
// (a busy machine may wake the sleeper late, never early).
TEST(SdlClock, MillisecondsAdvance) {
  SdlClock clock;
  const uint32_t a = clock.TimeGetTime();
  SDL_Delay(20);
  const uint32_t b = clock.GetTickCount();
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 2000u);
}

}  // namespace
}  // namespace xelto
