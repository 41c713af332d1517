// Sideways: mid is not below side.
#include "low/Low.h"
#include "mid/Mid.h"
