// Uphill: low reaches for the floor on top.
#include "high/High.h"
