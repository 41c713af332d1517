// The shell that reaches the headless front end, which drives it.
#include "frontends/headless/HeadlessRun.h"  // out of reach
#include "shell/GameShell.h"
