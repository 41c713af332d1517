// The shell that reaches the headless front end, which drives it.
#include "shell/GmMain.h"
#include "frontends/headless/HeadlessRun.h"  // out of reach
