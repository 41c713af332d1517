// A behaviour that includes the frame update that calls it.
#include "update/GmObjMain.h"  // out of reach
#include "world/GmObj.h"
