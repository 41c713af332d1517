// The rules that reach up for the shell that runs them.
#include "shell/GameShell.h"  // out of reach
#include "world/Objects.h"
