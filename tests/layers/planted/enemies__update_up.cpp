// A behaviour that includes the frame update that calls it.
#include "game/Update.h"  // out of reach
#include "world/Objects.h"
