// The display on SDL: the game's 320 x 240 RGB565 back buffer shown in a window scaled by a whole
// factor with square pixels, or full screen on the desktop, letterboxed in black.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Platform.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlPtr.h"

namespace xelto {

inline constexpr int32_t kMaxScale = 8;

// "disp"/"scale": empty is 0 (choose the factor); 1..8 is that factor; anything else is nothing.
std::optional<int32_t> ParseScale(std::string_view text);

// The window's factor: the one asked for, or (for 0) the largest whose window fits the usable
// desktop area, at least 1.
int32_t ChooseScale(int32_t requested, int32_t usableW, int32_t usableH);

// Where the picture goes on an output of this size: the largest whole factor that fits (at least
// 1), centred, the rest black.
SDL_Rect Letterbox(int32_t outW, int32_t outH);

// Whether the display's own vertical blank gives 60 frames per second.
constexpr bool NearSixtyHz(int32_t refreshRate) { return refreshRate >= 59 && refreshRate <= 61; }

// How frames are paced.
enum class Pacing { Vsync, Timer };

class SdlDisplay final : public IDisplay {
 public:
  // Opens the window; throws std::runtime_error when no window or renderer can be made.
  explicit SdlDisplay(int32_t scale);

  bool TestMode(int32_t width, int32_t height, int32_t bpp) override;
  bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) override;
  void WaitVBlank() override;
  void Present(const BackBuffer& back) override;
  void HideCursor() override;

  SDL_Window* Window() const { return window_.get(); }
  int32_t Scale() const { return scale_; }
  Pacing PacingMode() const { return pacing_; }
  int64_t FramesPresented() const { return presented_; }

 private:
  void Upload(const BackBuffer& back);

  SdlWindowPtr window_;
  SdlRendererPtr renderer_;
  SdlTexturePtr texture_;
  int32_t scale_ = 1;
  Pacing pacing_ = Pacing::Timer;
  MonotonicClock clock_;
  FramePacer pacer_{clock_};
  VsyncWatchdog watchdog_;
  int64_t presented_ = 0;
};

}  // namespace xelto
