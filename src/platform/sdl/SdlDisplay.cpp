/*
 * Opens a window scaled by a whole factor and shows each 16-bit frame in it through a streaming
 * texture. The constructor settles the scale first, since the window size needs it, then the
 * pacing, since the renderer is created with or without vsync to match. Present converts the
 * frame, draws it letterboxed and waits either in the timer or in the renderer's own present.
 * Pacing can fall back from vsync to the timer, in the constructor or after a present, but does
 * not return.
 */
#include "platform/sdl/SdlDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "shell/IniFile.h"

namespace xelto {

namespace {

constexpr const char* kCaption = "タイトル";

std::runtime_error SdlError(const char* what) {
  return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// XELTO_PACING=timer or =vsync overrides the choice by refresh rate (for measurements).
Pacing ChoosePacing(int32_t refreshRate) {
  if (const char* force = std::getenv("XELTO_PACING")) {
    if (std::strcmp(force, "timer") == 0) return Pacing::Timer;
    if (std::strcmp(force, "vsync") == 0) return Pacing::Vsync;
  }
  return NearSixtyHz(refreshRate) ? Pacing::Vsync : Pacing::Timer;
}

uint32_t Xrgb(uint16_t p) {
  const Rgb888 c = ExpandRgb565(p);
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | uint32_t{c.b};
}

}  // namespace

std::optional<int32_t> ParseScale(std::string_view text) {
  if (text.empty()) return 0;
  const auto v = GmStrToInt(text);
  if (!v || *v < 1 || *v > kMaxScale) return std::nullopt;
  return *v;
}

// A request outside 1..kMaxScale, such as the 0 from an empty setting, is fitted: 1920 x 1040
// usable gives min(6, 4) = 4. An area smaller than the picture still gives 1.
int32_t ChooseScale(int32_t requested, int32_t usableW, int32_t usableH) {
  if (requested >= 1 && requested <= kMaxScale) return requested;
  const int32_t fit = std::min(usableW / kBackW, usableH / kBackH);
  return std::clamp(fit, int32_t{1}, kMaxScale);
}

// An output of 1920 x 1080 gives factor 4, so a 1280 x 960 picture at (320, 60). On an output
// smaller than 320 x 240 the factor stays 1 and the offsets turn negative, which crops the picture
// evenly around its centre.
SDL_Rect Letterbox(int32_t outW, int32_t outH) {
  const int32_t f = std::max(int32_t{1}, std::min(outW / kBackW, outH / kBackH));
  const int32_t w = kBackW * f, h = kBackH * f;
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

SdlDisplay::SdlDisplay(int32_t scale) {
  SDL_Rect usable{0, 0, kBackW, kBackH};
  // If neither query succeeds, usable keeps the size of the back buffer and the fitted scale is 1.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  scale_ = ChooseScale(scale, usable.w, usable.h);

  window_.reset(SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                 SDL_WINDOWPOS_CENTERED_DISPLAY(0), kBackW * scale_,
                                 kBackH * scale_, SDL_WINDOW_SHOWN));
  if (!window_) throw SdlError("cannot open the window");

  SDL_DisplayMode mode{};
  // An unknown refresh rate becomes 0, which is not near 60 Hz, so the timer is chosen unless the
  // environment forces vsync.
  const int32_t refresh = SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0;
  pacing_ = ChoosePacing(refresh);

  // Square pixels: every game pixel becomes a block of whole screen pixels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const uint32_t vsync = pacing_ == Pacing::Vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | vsync));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, vsync));
  if (!renderer_) throw SdlError("cannot draw into the window");
  SDL_RendererInfo info{};
  // A renderer can be created without the vsync that was asked for. Unless its flags confirm it,
  // the timer takes over, as otherwise nothing would hold the frames back.
  if (pacing_ == Pacing::Vsync &&
      (SDL_GetRendererInfo(renderer_.get(), &info) != 0 ||
       (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0)) {
    pacing_ = Pacing::Timer;
  }

  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kBackW, kBackH));
  if (!texture_) throw SdlError("cannot make the screen texture");

  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
}

bool SdlDisplay::TestMode(int32_t width, int32_t height, int32_t) {
  // The picture is converted and scaled for any desktop, so only the size matters.
  const int index = SDL_GetWindowDisplayIndex(window_.get());
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return false;
  return mode.w >= width && mode.h >= height;
}

bool SdlDisplay::SwitchFullScreen(int32_t, int32_t, int32_t) {
  return SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void SdlDisplay::WaitVBlank() {
  // With the display's own vertical blank, the present that follows waits for it.
  if (pacing_ == Pacing::Timer) pacer_.WaitVBlank();
}

void SdlDisplay::Upload(const BackBuffer& back) {
  void* pixels = nullptr;
  int pitch = 0;
  // When the lock fails the texture is left alone, and Present draws what it already held.
  if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0) return;
  auto* base = static_cast<uint8_t*>(pixels);
  for (int32_t y = 0; y < kBackH; ++y) {
    // The pitch is in bytes and may exceed the width of a row, so the step is taken on the byte
    // pointer before the cast.
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
    const uint16_t* src = back.px.data() + static_cast<size_t>(y) * kBackW;
    for (int32_t x = 0; x < kBackW; ++x) row[x] = Xrgb(src[x]);
  }
  SDL_UnlockTexture(texture_.get());
}

void SdlDisplay::Present(const BackBuffer& back) {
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
  ++presented_;
  // The watchdog is given the time just after the present returns, so a vsync wait inside that
  // call is included.
  if (pacing_ == Pacing::Vsync && !watchdog_.Presented(clock_.Now())) {
    // The vertical-blank wait does not hold presents back here: pace by the timer instead.
    SDL_RenderSetVSync(r, 0);
    pacing_ = Pacing::Timer;
  }
}

void SdlDisplay::HideCursor() { SDL_ShowCursor(SDL_DISABLE); }

}  // namespace xelto
