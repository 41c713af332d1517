// Two floors down, through mid: allowed.
#include "low/Low.h"
#include "mid/Mid.h"
