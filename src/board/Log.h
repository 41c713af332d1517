// The board's lines on standard error (the journal, under systemd): one line per event.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace xelto {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
BoardLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "xelto-board: %s\n", line);
}

}  // namespace xelto
