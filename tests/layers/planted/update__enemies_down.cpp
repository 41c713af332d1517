// The frame update includes the behaviours it dispatches to, and what they stand on.
#include "enemies/GmObjEnemy.h"
#include "lib/Wrap.h"
#include "player/GmObjMy.h"
#include "world/GmObj.h"
