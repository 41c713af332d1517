// The frame update includes the behaviours it dispatches to, and what they stand on.
#include "game/Enemies.h"
#include "game/Ship.h"
#include "lib/Wrap.h"
#include "world/Objects.h"
