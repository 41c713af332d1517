/* Measures the game's start-up from outside: loaded with LD_PRELOAD, it notes when the first
 * frame reaches the window and prints the milliseconds since XELTO_LAUNCH_NS (nanoseconds of
 * CLOCK_REALTIME, taken by the caller just before it launched the program).
 *
 * A frame reaches the window through SDL_UpdateWindowSurface (the picture scaled by the game
 * itself) or SDL_RenderPresent (through the GPU). The renderer is presented once, black, when the
 * window opens; the game's first frame is the present after that one. */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): glibc's switch for RTLD_NEXT */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;

static int reported = 0;

static void Report(const char* how) {
  if (reported) return;
  reported = 1;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* launch = getenv("XELTO_LAUNCH_NS");
  if (!launch) return;
  const double ms = ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(launch, NULL)) / 1e6;
  fprintf(stderr, "xelto: first frame shown %.1f ms after launch (%s)\n", ms, how);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*next)(SDL_Window*) = NULL;
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  const int result = next(window);
  Report("window surface");
  return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*next)(SDL_Renderer*) = NULL;
  static int presents = 0;
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  next(renderer);
  if (++presents == 2) Report("renderer");
}
