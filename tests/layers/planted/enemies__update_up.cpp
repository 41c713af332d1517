// A behaviour that includes the frame update that calls it.
#include "world/GmObj.h"
#include "update/GmObjMain.h"  // out of reach
