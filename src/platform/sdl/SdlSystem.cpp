/*
 * Supplies a wrapping millisecond clock, a catch-up tick counter, and message boxes that go to
 * stderr first, so the text is kept even when no box may be shown.
 */
#include "platform/sdl/SdlSystem.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace xelto {

uint32_t SdlClock::TimeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
  return static_cast<uint32_t>(ms);
}

// Unsigned subtraction keeps the elapsed time right across the clock's wrap. Normally last_
// advances by whole intervals, so the remainder counts towards the next call; past kMostTicks the
// backlog is dropped and counting restarts from now.
uint32_t TenMsTimer::Due(uint32_t now) {
  const uint32_t ticks = (now - last_) / kIntervalMs;
  if (ticks > kMostTicks) {
    last_ = now;
    return kMostTicks;
  }
  last_ += ticks * kIntervalMs;
  return ticks;
}

SdlMessageBox::SdlMessageBox(SDL_Window* window, bool canShow) : window_(window) {
  const char* off = std::getenv("XELTO_NO_MESSAGEBOX");
  canShow_ = canShow && !(off && std::strcmp(off, "1") == 0);
}

void SdlMessageBox::Show(Uint32 flags, std::string_view text) {
  const std::string message(text);
  std::fprintf(stderr, "xelto: %s\n", message.c_str());
  std::fflush(stderr);
  if (canShow_) SDL_ShowSimpleMessageBox(flags, "タイトル", message.c_str(), window_);
}

void SdlMessageBox::Warning(std::string_view text) { Show(SDL_MESSAGEBOX_WARNING, text); }
void SdlMessageBox::Error(std::string_view text) { Show(SDL_MESSAGEBOX_ERROR, text); }

}  // namespace xelto
