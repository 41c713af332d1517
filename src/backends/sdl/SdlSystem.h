// The millisecond clock and the message boxes on SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"

namespace xelto {

// Milliseconds of CLOCK_MONOTONIC (since the system started), cut to 32 bits so that they wrap
// as timeGetTime does.
class SdlClock final : public IClock {
 public:
  uint32_t TimeGetTime() override;
  uint32_t GetTickCount() override { return TimeGetTime(); }
};

// Standard error sent to /dev/null while it lives, around calls into libraries that talk there
// themselves: without a sound card ALSA says so in eight lines, without a display libwayland in
// one. The game reports what matters in its own words.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// A box over the game's window, and always the same text on standard error as "xelto: TEXT".
// XELTO_NO_MESSAGEBOX=1 leaves the box out (for runs where nobody is there to close it).
class SdlMessageBox final : public IMessageBox {
 public:
  // `window` may be null: the box then has no parent. `canShow` is false when no display opened.
  SdlMessageBox(SDL_Window* window, bool canShow);

  void Warning(std::string_view text) override;
  void Error(std::string_view text) override;

 private:
  void Show(Uint32 flags, std::string_view text);

  SDL_Window* window_;
  bool canShow_;
};

}  // namespace xelto
