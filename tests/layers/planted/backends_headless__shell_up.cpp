// A back end that reaches up into the main window's rules.
#include "platform/Platform.h"
#include "shell/GameShell.h"  // out of reach
