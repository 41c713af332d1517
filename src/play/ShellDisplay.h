// The displays between the game and a front end's own: the game's pictures go on with the
// shell's drawing (the title's line of keys, the pause's panel, the study overlays, the key
// strips, a notice of the front end's) over a copy of each, so that the game's picture itself,
// its screenshots and its traces never have any of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Platform.h"

namespace xelto {

// A display that passes everything on to another but what it shows.
class DisplayOver : public IDisplay {
 public:
  explicit DisplayOver(IDisplay& display) : display_(display) {}
  bool TestMode(int32_t width, int32_t height, int32_t bpp) override {
    return display_.TestMode(width, height, bpp);
  }
  bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) override {
    return display_.SwitchFullScreen(width, height, bpp);
  }
  void WaitVBlank() override { display_.WaitVBlank(); }
  void HideCursor() override { display_.HideCursor(); }

 protected:
  IDisplay& display_;
};

// The display as the game sees it: every picture it shows goes on to the front end's display,
// with the shell's drawing and the front end's notice over a copy of it when there is some.
class ShellDisplay final : public DisplayOver {
 public:
  // A notice stays this many frames shown.
  static constexpr int32_t kNoticeFrames = 60;

  using DisplayOver::DisplayOver;
  void Present(const BackBuffer& back) override { Show(back, true); }
  // Drawn over a copy of every picture shown from now on; null: the pictures as they are.
  void SetOverlay(std::function<void(BackBuffer&)> draw) { overlay_ = std::move(draw); }
  // A line of the front end's (a screenshot saved) over the next pictures shown, in `font`.
  void Notice(std::string text, const Surface* font);
  // A picture with the notice alone over it (a screen of the shell, which draws its own).
  void ShowBare(const BackBuffer& back) { Show(back, false); }

 private:
  void Show(const BackBuffer& back, bool overlay);

  std::function<void(BackBuffer&)> overlay_;
  std::string notice_;
  const Surface* noticeFont_ = nullptr;
  int32_t noticeLeft_ = 0;
  std::unique_ptr<BackBuffer> copy_ = std::make_unique<BackBuffer>();
};

// What the shell's screens are shown on: the shell's display, with its notice over them.
class ScreenDisplay final : public DisplayOver {
 public:
  explicit ScreenDisplay(ShellDisplay& shown) : DisplayOver(shown), shown_(shown) {}
  void Present(const BackBuffer& back) override { shown_.ShowBare(back); }

 private:
  ShellDisplay& shown_;
};

}  // namespace xelto
