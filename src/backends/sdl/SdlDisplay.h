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
#include <vector>

#include "backends/sdl/FramePacer.h"
#include "backends/sdl/SdlPtr.h"
#include "platform/Platform.h"

namespace xelto {

inline constexpr int32_t kMaxScale = 8;

// "disp"/"scale": empty is 0 (choose the factor); 1..8 is that factor; anything else is nothing.
std::optional<int32_t> ParseScale(std::string_view text);

// The largest factor whose window fits an area of this size, 1..8.
int32_t FitScale(int32_t usableW, int32_t usableH);
// The window's factor: the one asked for, lowered to the largest whose window fits the usable
// desktop area (that one for 0), at least 1.
int32_t ChooseScale(int32_t requested, int32_t usableW, int32_t usableH);

// Full screen as the settings ask, or held one way for this run by the command line.
enum class FullScreen { AsSettings, On, Off };

// Where the picture goes on an output of this size: the largest whole factor that fits (at least
// 1), centred, the rest black.
SDL_Rect Letterbox(int32_t outW, int32_t outH);

// The parts of the picture that changed in one present, kept in tiles of 32 x 8 game pixels, and
// handed to the display as the window's rectangles: each row of tiles gives its runs of changed
// tiles, and a run that spans the same columns as one in the row above lengthens that one. A
// still screen gives none; a scrolling one a few dozen.
class ChangedTiles {
 public:
  static constexpr int32_t kTileW = 32, kTileH = 8;

  void Clear() { columns_.fill(0); }
  // Game pixels [first, last) of game row `row` changed.
  void Mark(int32_t row, int32_t first, int32_t last);
  bool Any() const;
  // The changed tiles as rectangles of an output `outW` x `outH` that shows the picture at
  // `where` (a rectangle Letterbox gave), cut to the output.
  void Rects(SDL_Rect where, int32_t outW, int32_t outH, std::vector<SDL_Rect>& out) const;

 private:
  std::array<uint16_t, kBackH / kTileH> columns_{};  // per row of tiles, bit c: column c changed
};

// Draws the back buffer as XRGB8888 pixels into `dst` (`dstW` x `dstH`, rows `pitch` pixels
// apart), each game pixel a square of whole pixels, at `where` (a rectangle Letterbox gave);
// what falls outside `dst` is cut. Pixels outside `where` are left as they are, and so are the
// rows of game rows that are the same in `shown` (the picture `dst` already holds), if given.
// The game pixels drawn are marked in `changed`, if given.
void ScaleXrgb(const BackBuffer& back, uint32_t* dst, int32_t dstW, int32_t dstH, int32_t pitch,
               SDL_Rect where, const BackBuffer* shown = nullptr, ChangedTiles* changed = nullptr);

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
  // Opens the window at the factor asked for (0: the largest that fits; one too large is lowered
  // to that with a warning), centred in the desktop's usable area; throws std::runtime_error when
  // no window or renderer can be made.
  explicit SdlDisplay(int32_t scale, FullScreen fullScreen = FullScreen::AsSettings);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  bool TestMode(int32_t width, int32_t height, int32_t bpp) override;
  bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) override;
  void WaitVBlank() override;
  void Present(const BackBuffer& back) override;
  void HideCursor() override;
  // Alt+Enter: from the window to full screen and back.
  bool ToggleFullScreen();

  // The window at a new factor, lowered to the largest that fits the usable area; the factor it
  // got. A factor that fits only without the window's frame gets a window without it, in the
  // area's top left corner; any other a framed window, centred, its frame on the screen.
  int32_t SetScale(int32_t scale);
  // The largest factor whose window fits the usable area, with its frame or without it.
  int32_t MostScale() const;
  // The factor's window fits the usable area only without its frame.
  bool Frameless(int32_t scale) const;
  bool FullScreened() const;

  SDL_Window* Window() const { return window_.get(); }
  int32_t Scale() const { return scale_; }
  Pacing PacingMode() const { return pacing_; }
  Output OutputMode() const { return output_; }
  int64_t FramesPresented() const { return presented_; }

 private:
  // The window's frame on each side, as the window manager says it (none where it does not).
  struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Frame&) const = default;
  };

  static int WatchExposure(void* self, SDL_Event* e);
  SDL_Rect UsableArea() const;
  // The frame the window has, or would have with its frame back: the last one the window manager
  // told while the window had one.
  Frame KnownFrame() const;
  void PlaceWindow(int32_t scale);
  // The window's top left corner at (x, y) on the desktop, also when it has just lost its frame.
  void MoveTo(int32_t x, int32_t y);
  // A frame told only after the window was placed: placed again, so that the frame is on the
  // screen (or the window goes without it). Then SettleMove.
  void WatchFrame();
  void SettleMove();

  // The last move: where the window's corner is to be, where SDL was asked to put it, where it
  // was seen and for how many frames, the corrections made.
  struct Move {
    int32_t targetX = 0, targetY = 0, askedX = 0, askedY = 0;
    int32_t lastX = 0, lastY = 0, rest = 0, tries = 0;
    bool done = false;
  };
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
  // The picture the window surface holds: rows that did not change are not drawn again, and only
  // the rectangles that changed are handed to the display.
  std::unique_ptr<BackBuffer> shown_ = std::make_unique<BackBuffer>();
  bool shownValid_ = false;
  ChangedTiles changed_;
  std::vector<SDL_Rect> rects_;
  // The display lost the window's pixels (it was uncovered): the next present sends all of them.
  bool exposed_ = false;
  SdlSurfacePtr staging_;
  int32_t scale_ = 1;
  mutable Frame frame_;
  Move move_;
  bool frameless_ = false;
  bool framelessSaid_ = false;
  FullScreen fullScreen_ = FullScreen::AsSettings;
  Pacing pacing_ = Pacing::Timer;
  Output output_ = Output::Renderer;
  MonotonicClock clock_;
  FramePacer pacer_{clock_};
  VsyncWatchdog watchdog_;
  int64_t presented_ = 0;
};

}  // namespace xelto
