// Sideways: the player's files and the rules both stand on the world and neither may see the other.
#include "files/ReplayFormat.h"
#include "game/Update.h"  // out of reach
