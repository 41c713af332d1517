// The display on SDL: the game's 320 x 240 RGB565 back buffer shown in a window scaled by a whole
// factor with square pixels, or full screen on the desktop, letterboxed in black.
//
// Frames come 60 per second on every display: by the display's own vertical blank where it runs
// at about 60 Hz and the picture goes through a graphics card, else by a 60 Hz timer. For
// measurements, XELTO_PACING=timer|vsync and XELTO_OUTPUT=renderer|framebuffer override the
// choices.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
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

// Draws the back buffer as XRGB8888 pixels into `dst` (`dstW` x `dstH`, rows `pitch` pixels
// apart), each game pixel a square of whole pixels, at `where` (a rectangle Letterbox gave);
// what falls outside `dst` is cut. Pixels outside `where` are left as they are, and so are the
// rows of game rows that are the same in `shown` (the picture `dst` already holds), if given.
void ScaleXrgb(const BackBuffer& back, uint32_t* dst, int32_t dstW, int32_t dstH, int32_t pitch,
               SDL_Rect where, const BackBuffer* shown = nullptr);

// Whether a GL renderer string names a rasteriser that runs on the processor (Mesa's llvmpipe,
// softpipe, swrast): drawing through it costs more than scaling the picture ourselves.
bool SoftwareGl(std::string_view glRenderer);

// Whether the display's own vertical blank gives 60 frames per second.
constexpr bool NearSixtyHz(int32_t refreshRate) { return refreshRate >= 59 && refreshRate <= 61; }

// How frames are paced.
enum class Pacing { Vsync, Timer };

// How the picture reaches the window: through the graphics card (a texture drawn scaled), or,
// where there is no graphics card to do it, scaled by us into the window's own pixels.
enum class Output { Renderer, Framebuffer };

class SdlDisplay final : public IDisplay {
 public:
  // Opens the window; throws std::runtime_error when no window or renderer can be made.
  explicit SdlDisplay(int32_t scale);

  bool TestMode(int32_t width, int32_t height, int32_t bpp) override;
  bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) override;
  void WaitVBlank() override;
  void Present(const BackBuffer& back) override;
  void HideCursor() override;
  // Alt+Enter: from the window to full screen and back.
  bool ToggleFullScreen();

  SDL_Window* Window() const { return window_.get(); }
  int32_t Scale() const { return scale_; }
  Pacing PacingMode() const { return pacing_; }
  Output OutputMode() const { return output_; }
  int64_t FramesPresented() const { return presented_; }

 private:
  void OpenRenderer();
  void Upload(const BackBuffer& back);
  void PresentRenderer(const BackBuffer& back);
  void PresentFramebuffer(const BackBuffer& back);

  SdlWindowPtr window_;
  SdlRendererPtr renderer_;
  SdlTexturePtr texture_;
  // The framebuffer output: the window surface it last drew into, to clear the borders once per
  // surface, and a surface in our own format for windows whose pixels are in another.
  SDL_Surface* lastSurface_ = nullptr;
  int32_t lastW_ = 0, lastH_ = 0;
  // The picture the window surface holds: rows that did not change are not drawn again.
  std::unique_ptr<BackBuffer> shown_ = std::make_unique<BackBuffer>();
  bool shownValid_ = false;
  SdlSurfacePtr staging_;
  int32_t scale_ = 1;
  Pacing pacing_ = Pacing::Timer;
  Output output_ = Output::Renderer;
  MonotonicClock clock_;
  FramePacer pacer_{clock_};
  VsyncWatchdog watchdog_;
  int64_t presented_ = 0;
};

}  // namespace xelto
