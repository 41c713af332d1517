/*
 * Reads the monotonic clock, silences standard error for a scope, and shows messages. A message
 * goes to standard error first, then to the box drawn in our own font, and to SDL's simple box
 * only when ours cannot be shown.
 */
#include "backends/sdl/SdlSystem.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/sdl/SdlTextBox.h"

namespace xelto {

uint32_t SdlClock::TimeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
  // The cut keeps the low 32 bits, so the count restarts at 0 after 4294967296 ms, about 49.7
  // days; unsigned differences stay right across that point.
  return static_cast<uint32_t>(ms);
}

QuietStderr::QuietStderr() {
  // Text buffered before this point still belongs on the real standard error, so it goes out
  // before the switch.
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy there would be no way back, so a failed dup leaves standard error as it
  // is.
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  // Flushed while still redirected, so that leftover quieted text does not appear after the
  // restore.
  std::fflush(stderr);
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

SdlMessageBox::SdlMessageBox(SDL_Window* window, bool canShow) : window_(window) {
  const char* off = std::getenv("XELTO_NO_MESSAGEBOX");
  canShow_ = canShow && !(off && std::strcmp(off, "1") == 0);
}

constexpr const char* kTitle = "タイトル";

void SdlMessageBox::Show(Uint32 flags, std::string_view text) {
  const std::string message(text);
  std::fprintf(stderr, "xelto: %s\n", message.c_str());
  std::fflush(stderr);
  if (!canShow_ || ShowTextBox(kTitle, message)) return;
  // Without a font of ours, SDL's own box: its X11 fonts show only the English lines legibly.
  std::string english;
  // The bound is <= so that the last line is seen too; start then becomes size + 1 and ends the
  // loop.
  for (size_t start = 0; start <= message.size();) {
    const size_t end = std::min(message.find('\n', start), message.size());
    const std::string line = message.substr(start, end - start);
    if (std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
      english += (english.empty() ? "" : "\n") + line;
    }
    start = end + 1;
  }
  SDL_ShowSimpleMessageBox(flags, kTitle, english.empty() ? message.c_str() : english.c_str(),
                           window_);
}

void SdlMessageBox::Warning(std::string_view text) { Show(SDL_MESSAGEBOX_WARNING, text); }
void SdlMessageBox::Error(std::string_view text) { Show(SDL_MESSAGEBOX_ERROR, text); }

}  // namespace xelto
