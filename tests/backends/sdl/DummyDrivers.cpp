// Every test of the SDL back end runs without a display or a sound card: SDL's dummy drivers,
// set before any test starts (a run from CTest sets them as well; a run by hand needs this).
#include <cstdlib>

namespace {

const bool kDummyDrivers = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
