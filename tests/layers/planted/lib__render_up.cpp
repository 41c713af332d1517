// On the ground floor, a drawing header: lib/ builds on nothing, so render/ is out of its reach.
#include "lib/Wrap.h"
#include "render/Pixels.h"  // out of reach
