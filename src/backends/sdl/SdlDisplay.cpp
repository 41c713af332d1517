#include "backends/sdl/SdlDisplay.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "lib/StrToInt.h"

namespace xelto {

namespace {

constexpr const char* kCaption = "タイトル";
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

std::runtime_error SdlError(const char* what) {
  return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// The value of XELTO_<name> when it is one of `a` or `b`, else "" (for measurements and tests).
std::string_view Forced(const char* name, std::string_view a, std::string_view b) {
  const char* v = std::getenv(name);
  if (v && (v == a || v == b)) return v;
  return {};
}

uint32_t Xrgb(uint16_t p) {
  const Rgb888 c = ExpandRgb565(p);
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | uint32_t{c.b};
}

// The GL renderer string of the renderer's context, or "" for a renderer that is not GL.
std::string GlRendererName(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// SDL stores the caption in the X11 window name (WM_NAME) in the encoding of the C library's
// locale, which for the usual "C" locale turns our UTF-8 caption into Latin-1 garbage: tools
// that find windows by name (xdotool) then miss it. Writing WM_NAME as UTF8_STRING fixes that.
// libX11 is already loaded by SDL; it is looked up at run time so the game does not link it.
void SetX11WindowName(SDL_Window* window, const char* utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using ChangeProperty = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
  using Flush = int (*)(Display*);
  const auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  const auto changeProperty = reinterpret_cast<ChangeProperty>(dlsym(x11, "XChangeProperty"));
  const auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  if (internAtom && changeProperty && flush) {
    Display* d = info.info.x11.display;
    const Atom utf8String = internAtom(d, "UTF8_STRING", False);
    changeProperty(d, info.info.x11.window, XA_WM_NAME, utf8String, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(utf8),
                   static_cast<int>(std::strlen(utf8)));
    flush(d);
  }
  dlclose(x11);
#else
  (void)window;
  (void)utf8;
#endif
}

// A graphics card shows up as a DRM device node, or as NVIDIA's own control node. Without either,
// every GL renderer runs on the processor and would only be thrown away: making one anyway loads
// the GL and LLVM libraries and starts their threads, 150 ms of start-up and 70 MB kept resident.
bool GpuDevicePresent() {
  std::error_code ec;
  return std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidiactl", ec);
}

bool Accelerated(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0 &&
         !SoftwareGl(GlRendererName(r));
}

}  // namespace

std::optional<int32_t> ParseScale(std::string_view text) {
  if (text.empty()) return 0;
  const auto v = ToInt32(text);
  if (!v || *v < 1 || *v > kMaxScale) return std::nullopt;
  return *v;
}

int32_t FitScale(int32_t usableW, int32_t usableH) {
  return std::clamp(std::min(usableW / kBackW, usableH / kBackH), int32_t{1}, kMaxScale);
}

int32_t ChooseScale(int32_t requested, int32_t usableW, int32_t usableH) {
  const int32_t fit = FitScale(usableW, usableH);
  return requested >= 1 ? std::min(requested, fit) : fit;
}

SDL_Rect Letterbox(int32_t outW, int32_t outH) {
  const int32_t f = std::max(int32_t{1}, std::min(outW / kBackW, outH / kBackH));
  const int32_t w = kBackW * f, h = kBackH * f;
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

namespace {

// A stretch of a game row, converted, widened by a whole factor: with the factor known to the
// compiler the inner loop becomes a few wide stores per pixel.
template <int32_t F>
void WidenSpan(const uint32_t* line, uint32_t* out, int32_t n) {
  for (int32_t sx = 0; sx < n; ++sx) {
    for (int32_t i = 0; i < F; ++i) out[sx * F + i] = line[sx];
  }
}

using WidenFn = void (*)(const uint32_t*, uint32_t*, int32_t);
constexpr std::array<WidenFn, kMaxScale + 1> kWiden = {nullptr,       &WidenSpan<1>, &WidenSpan<2>,
                                                       &WidenSpan<3>, &WidenSpan<4>, &WidenSpan<5>,
                                                       &WidenSpan<6>, &WidenSpan<7>, &WidenSpan<8>};

// Rows are compared with what is shown in groups of this many pixels. While the layers scroll
// nearly every row changes, but only about a quarter of the groups do (the black sky between
// the stars stays black): redrawing only those saves most of the writes into the window, by far
// the largest cost of a frame.
constexpr int32_t kGroup = 8;

// The stretches [first, last) of game row `sy` that differ from `shown` (all of it without one),
// in whole groups, neighbouring groups joined.
int32_t ChangedSpans(const BackBuffer& back, const BackBuffer* shown, int32_t sy,
                     std::array<std::pair<int32_t, int32_t>, kBackW / kGroup>& spans) {
  if (!shown) {
    spans[0] = {0, kBackW};
    return 1;
  }
  const uint16_t* a = back.px.data() + static_cast<size_t>(sy) * kBackW;
  const uint16_t* b = shown->px.data() + static_cast<size_t>(sy) * kBackW;
  int32_t count = 0;
  for (int32_t x = 0; x < kBackW; x += kGroup) {
    if (std::equal(a + x, a + x + kGroup, b + x)) continue;
    if (count > 0 && spans[static_cast<size_t>(count - 1)].second == x) {
      spans[static_cast<size_t>(count - 1)].second = x + kGroup;
    } else {
      spans[static_cast<size_t>(count++)] = {x, x + kGroup};
    }
  }
  return count;
}

}  // namespace

void ChangedTiles::Mark(int32_t row, int32_t first, int32_t last) {
  if (row < 0 || row >= kBackH || first >= last) return;
  const int32_t a = std::max(first, 0) / kTileW, b = (std::min(last, kBackW) - 1) / kTileW;
  columns_[static_cast<size_t>(row / kTileH)] |=
      static_cast<uint16_t>(((2u << b) - 1) & ~((1u << a) - 1));
}

bool ChangedTiles::Any() const {
  return std::any_of(columns_.begin(), columns_.end(), [](uint16_t c) { return c != 0; });
}

void ChangedTiles::Rects(SDL_Rect where, int32_t outW, int32_t outH,
                         std::vector<SDL_Rect>& out) const {
  // The runs of changed tiles, in tiles: a run that spans the same columns as one ending in the
  // row above lengthens that one.
  struct Run {
    int32_t first, last, top, bottom;  // columns [first, last), rows [top, bottom)
  };
  constexpr int32_t kColumns = kBackW / kTileW, kRows = kBackH / kTileH;
  std::array<Run, kColumns * kRows> runs;
  size_t count = 0;
  for (int32_t ty = 0; ty < kRows; ++ty) {
    const uint32_t bits = columns_[static_cast<size_t>(ty)];
    for (int32_t c = 0; c < kColumns;) {
      if ((bits >> c & 1u) == 0) {
        ++c;
        continue;
      }
      int32_t end = c;
      while (end < kColumns && (bits >> end & 1u) != 0) ++end;
      auto joined = std::find_if(
          runs.begin(), runs.begin() + static_cast<ptrdiff_t>(count),
          [&](const Run& r) { return r.bottom == ty && r.first == c && r.last == end; });
      if (joined != runs.begin() + static_cast<ptrdiff_t>(count)) {
        joined->bottom = ty + 1;
      } else {
        runs[count++] = {c, end, ty, ty + 1};
      }
      c = end;
    }
  }
  out.clear();
  const int32_t f = std::max(1, where.w / kBackW);
  for (size_t k = 0; k < count; ++k) {
    const Run& r = runs[k];
    const int32_t x0 = std::max(0, where.x + r.first * kTileW * f);
    const int32_t x1 = std::min(outW, where.x + r.last * kTileW * f);
    const int32_t y0 = std::max(0, where.y + r.top * kTileH * f);
    const int32_t y1 = std::min(outH, where.y + r.bottom * kTileH * f);
    if (x0 < x1 && y0 < y1) out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

void ScaleXrgb(const BackBuffer& back, uint32_t* dst, int32_t dstW, int32_t dstH, int32_t pitch,
               SDL_Rect where, const BackBuffer* shown, ChangedTiles* changed) {
  const int32_t f = std::max(1, where.w / kBackW);
  const int32_t x0 = std::max(0, where.x), x1 = std::min(dstW, where.x + kBackW * f);
  const int32_t y0 = std::max(0, where.y), y1 = std::min(dstH, where.y + kBackH * f);
  if (x0 >= x1) return;
  // The usual case, the whole width on the output: each changed stretch of a game row is
  // converted once and widened into each of its f rows.
  const bool wholeWidth = x0 == where.x && x1 == where.x + kBackW * f && f <= kMaxScale;
  std::array<uint32_t, kBackW> line;
  std::array<std::pair<int32_t, int32_t>, kBackW / kGroup> spans;
  int32_t spanCount = 0;
  int32_t lineRow = -1;
  const uint32_t* widened = nullptr;  // the first output row of the current game row
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = dst + static_cast<ptrdiff_t>(y) * pitch;
    const int32_t sy = (y - where.y) / f;
    bool first = false;
    if (sy != lineRow) {
      lineRow = sy;
      first = true;
      spanCount = ChangedSpans(back, shown, sy, spans);
      if (changed) {
        for (int32_t k = 0; k < spanCount; ++k) {
          changed->Mark(sy, spans[static_cast<size_t>(k)].first,
                        spans[static_cast<size_t>(k)].second);
        }
      }
      const uint16_t* src = back.px.data() + static_cast<size_t>(sy) * kBackW;
      for (int32_t k = 0; k < spanCount; ++k) {
        const auto [a, b] = spans[static_cast<size_t>(k)];
        for (int32_t sx = a; sx < b; ++sx) line[static_cast<size_t>(sx)] = Xrgb(src[sx]);
      }
    }
    for (int32_t k = 0; k < spanCount; ++k) {
      const auto [a, b] = spans[static_cast<size_t>(k)];
      if (wholeWidth) {
        // The game row is widened once; its other output rows are copies of the first.
        uint32_t* out = row + where.x + a * f;
        if (first || !widened) {
          kWiden[static_cast<size_t>(f)](line.data() + a, out, b - a);
        } else {
          std::memcpy(out, widened + where.x + a * f, static_cast<size_t>((b - a) * f) * 4);
        }
        continue;
      }
      for (int32_t sx = a; sx < b; ++sx) {
        const int32_t left = where.x + sx * f;
        const int32_t lo = std::max(left, x0), hi = std::min(left + f, x1);
        if (lo < hi) std::fill(row + lo, row + hi, line[static_cast<size_t>(sx)]);
      }
    }
    if (first) widened = row;
  }
}

bool SoftwareGl(std::string_view glRenderer) {
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "Software Rasterizer"};
  return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view s) {
    return glRenderer.find(s) != std::string_view::npos;
  });
}

SdlDisplay::SdlDisplay(int32_t scale, FullScreen fullScreen) {
  // The framebuffer output writes the window's pixels itself; SDL must not put them through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Square pixels: every game pixel becomes a block of whole screen pixels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");

  const SDL_Rect usable = UsableArea();
  scale_ = ChooseScale(scale, usable.w, usable.h);
  if (scale > scale_) {
    std::fprintf(stderr,
                 "xelto: warning: scale %d does not fit the screen's usable %d x %d; using %d\n",
                 scale, usable.w, usable.h, scale_);
  }

  window_.reset(SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                 SDL_WINDOWPOS_CENTERED_DISPLAY(0), kBackW * scale_,
                                 kBackH * scale_, SDL_WINDOW_SHOWN));
  if (!window_) throw SdlError("cannot open the window");
  // With its frame the window may not fit where the picture alone did.
  const int32_t framed = MostScale();
  if (framed < scale_) {
    std::fprintf(stderr,
                 "xelto: warning: scale %d with the window's frame does not fit; using %d\n",
                 scale_, framed);
  }
  PlaceWindow(std::min(scale_, framed));
  fullScreen_ = fullScreen;
  if (fullScreen == FullScreen::On) SwitchFullScreen(kBackW, kBackH, 16);

  SDL_DisplayMode mode{};
  const int32_t refresh = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
  const std::string_view forcedPacing = Forced("XELTO_PACING", "timer", "vsync");
  pacing_ = forcedPacing.empty()      ? (NearSixtyHz(refresh) ? Pacing::Vsync : Pacing::Timer)
            : forcedPacing == "vsync" ? Pacing::Vsync
                                      : Pacing::Timer;

  const std::string_view forcedOutput = Forced("XELTO_OUTPUT", "renderer", "framebuffer");
  if (forcedOutput == "renderer" || (forcedOutput.empty() && GpuDevicePresent())) OpenRenderer();
  if (renderer_ && forcedOutput.empty() && !Accelerated(renderer_.get())) {
    texture_.reset();
    renderer_.reset();
  }
  if (renderer_) {
    output_ = Output::Renderer;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 ||
        (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0) {
      pacing_ = Pacing::Timer;
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderPresent(renderer_.get());
  } else {
    output_ = Output::Framebuffer;
    pacing_ = Pacing::Timer;  // the window surface has no vertical-blank wait
    if (!SDL_GetWindowSurface(window_.get())) throw SdlError("cannot draw into the window");
  }
  // Last: making a GL renderer may have made the X11 window anew.
  SetX11WindowName(window_.get(), kCaption);
  SDL_AddEventWatch(&SdlDisplay::WatchExposure, this);
}

SDL_Rect SdlDisplay::UsableArea() const {
  const int index = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_.get())) : 0;
  SDL_Rect usable{0, 0, kBackW, kBackH};
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(index, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  return usable;
}

// The window's frame, where the window manager says how wide it is (none otherwise).
int32_t SdlDisplay::MostScale() const {
  const SDL_Rect usable = UsableArea();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  return FitScale(usable.w - left - right, usable.h - top - bottom);
}

void SdlDisplay::PlaceWindow(int32_t scale) {
  scale_ = scale;
  const SDL_Rect usable = UsableArea();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0) {
    top = left = bottom = right = 0;
  }
  const int32_t w = kBackW * scale, h = kBackH * scale;
  SDL_SetWindowSize(window_.get(), w, h);
  // Centred in the usable area, its frame's top left corner never above or left of it.
  const int32_t x = usable.x + left + std::max(0, (usable.w - (w + left + right)) / 2);
  const int32_t y = usable.y + top + std::max(0, (usable.h - (h + top + bottom)) / 2);
  SDL_SetWindowPosition(window_.get(), x, y);
  shownValid_ = false;
  lastSurface_ = nullptr;
}

int32_t SdlDisplay::SetScale(int32_t scale) {
  PlaceWindow(std::clamp(scale, int32_t{1}, MostScale()));
  return scale_;
}

bool SdlDisplay::FullScreened() const {
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

SdlDisplay::~SdlDisplay() { SDL_DelEventWatch(&SdlDisplay::WatchExposure, this); }

// Called as each event arrives: a window that was covered, or shown again, lost its pixels on the
// display, and only the whole picture puts them back.
int SdlDisplay::WatchExposure(void* self, SDL_Event* e) {
  auto* d = static_cast<SdlDisplay*>(self);
  if (e->type == SDL_WINDOWEVENT && e->window.windowID == SDL_GetWindowID(d->window_.get()) &&
      (e->window.event == SDL_WINDOWEVENT_EXPOSED || e->window.event == SDL_WINDOWEVENT_SHOWN ||
       e->window.event == SDL_WINDOWEVENT_RESTORED)) {
    d->exposed_ = true;
  }
  return 0;
}

void SdlDisplay::OpenRenderer() {
  const uint32_t vsync = pacing_ == Pacing::Vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, vsync));
  if (!renderer_) return;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kBackW, kBackH));
  if (!texture_) renderer_.reset();
}

bool SdlDisplay::TestMode(int32_t width, int32_t height, int32_t) {
  // The picture is converted and scaled for any desktop, so only the size matters.
  const int index = SDL_GetWindowDisplayIndex(window_.get());
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return false;
  return mode.w >= width && mode.h >= height;
}

bool SdlDisplay::SwitchFullScreen(int32_t, int32_t, int32_t) {
  // The command line's --window holds over the settings for this run.
  if (fullScreen_ == FullScreen::Off) return true;
  shownValid_ = false;
  return SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool SdlDisplay::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  shownValid_ = false;  // the window's pixels are new either way
  return SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void SdlDisplay::WaitVBlank() {
  // With the display's own vertical blank, the present that follows waits for it.
  if (pacing_ == Pacing::Timer) pacer_.WaitVBlank();
}

void SdlDisplay::Present(const BackBuffer& back) {
  if (output_ == Output::Renderer) {
    PresentRenderer(back);
  } else {
    PresentFramebuffer(back);
  }
  ++presented_;
}

void SdlDisplay::Upload(const BackBuffer& back) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) return;
  ScaleXrgb(back, static_cast<uint32_t*>(pixels), kBackW, kBackH,
            pitch / static_cast<int>(sizeof(uint32_t)), {0, 0, kBackW, kBackH});
  SDL_UnlockTexture(texture_.get());
}

void SdlDisplay::PresentRenderer(const BackBuffer& back) {
  Upload(back);
  SDL_Renderer* r = renderer_.get();
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(r, &outW, &outH) != 0) {
    outW = kBackW * scale_;
    outH = kBackH * scale_;
  }
  const SDL_Rect dest = Letterbox(outW, outH);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, texture_.get(), nullptr, &dest);
  if (pacing_ == Pacing::Timer) pacer_.BeforePresent();
  SDL_RenderPresent(r);
  if (pacing_ == Pacing::Vsync && !watchdog_.Presented(clock_.Now())) {
    // The vertical-blank wait does not hold presents back here: pace by the timer instead.
    SDL_RenderSetVSync(r, 0);
    pacing_ = Pacing::Timer;
  }
}

void SdlDisplay::PresentFramebuffer(const BackBuffer& back) {
  SDL_Surface* s = SDL_GetWindowSurface(window_.get());
  if (!s) return;
  // A new surface (the first, or after the switch to full screen) starts black: the borders
  // around the picture are never drawn again.
  if (s != lastSurface_ || s->w != lastW_ || s->h != lastH_) {
    lastSurface_ = s;
    lastW_ = s->w;
    lastH_ = s->h;
    staging_.reset();
    if (s->format->format != SDL_PIXELFORMAT_RGB888) {
      staging_.reset(SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888));
      if (!staging_) return;
      SDL_FillRect(staging_.get(), nullptr, 0);
    }
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    shownValid_ = false;
  }
  SDL_Surface* target = staging_ ? staging_.get() : s;
  const SDL_Rect where = Letterbox(target->w, target->h);
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const bool whole = !shownValid_ || exposed_;
  changed_.Clear();
  ScaleXrgb(back, static_cast<uint32_t*>(target->pixels), target->w, target->h,
            target->pitch / static_cast<int>(sizeof(uint32_t)), where,
            shownValid_ ? shown_.get() : nullptr, &changed_);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (changed_.Any()) *shown_ = back;
  shownValid_ = true;
  exposed_ = false;
  pacer_.BeforePresent();
  if (whole) {
    if (staging_) SDL_BlitSurface(staging_.get(), nullptr, s, nullptr);
    SDL_UpdateWindowSurface(window_.get());
    return;
  }
  // Only what changed goes to the display: on a still screen, nothing at all.
  changed_.Rects(where, target->w, target->h, rects_);
  if (rects_.empty()) return;
  if (staging_) {
    for (SDL_Rect r : rects_) SDL_BlitSurface(staging_.get(), &r, s, &r);
  }
  SDL_UpdateWindowSurfaceRects(window_.get(), rects_.data(), static_cast<int>(rects_.size()));
}

void SdlDisplay::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

}  // namespace xelto
