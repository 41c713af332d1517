// Sideways: render/ and audio/ both stand on lib/ and neither may see the other.
#include "render/Pixels.h"
#include "audio/Smf.h"  // out of reach
