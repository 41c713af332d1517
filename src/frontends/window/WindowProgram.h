// The window program from its command line to its exit status: the options, the player's
// folders, the window, the frame session, online play and the shell's game, in that order.
#pragma once

#include <string>
#include <vector>

namespace xelto {

// Plays (or answers --help, --version...) as `xelto ARGS` does; the program's exit status.
int RunWindowProgram(const std::vector<std::string>& args);

}  // namespace xelto
