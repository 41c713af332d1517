// The page's program: the game driven by the page's animation frames, its data bundled with the
// page, the player's settings and replays kept in the browser's storage, and the functions the
// page's script calls (xelto_key, xelto_state...: PageExports.cpp, which the page's program
// links as its own source, so that the linker keeps every one of them).
#pragma once

#include <cstdint>

namespace xelto {

struct PageArguments {
  bool timedemo = false;   // --timedemo: the committed clear as fast as it runs, timed
  int64_t stopAfter = -1;  // --frames N: the page stops after frame N (for tests and pictures)
  int32_t storedHi = 0;    // --hi N: the largest hi score the browser's storage holds
};
PageArguments ReadPageArguments(int argc, char** argv);

// Runs what the arguments ask for: the timedemo, or the player's game on the page's animation
// frames. The process's exit status: 0, or 1 when the page's data is missing (said on the page).
int RunPage(const PageArguments& args);

}  // namespace xelto
