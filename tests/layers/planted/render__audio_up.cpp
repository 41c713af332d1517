// Sideways: render/ and audio/ both stand on lib/ and neither may see the other.
#include "audio/Smf.h"  // out of reach
#include "render/Pixels.h"
