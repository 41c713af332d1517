// xelto-board, the program: the board's parts put together as its settings say. The HTTP server
// and its workers (the default), a worker process alone (--worker), or the child process that a
// worker re-plays in (--verify-child, started by the board itself).
#pragma once

namespace xelto {

// The program's exit status: 0 after a signal to stop, 1 when it could not start, 2 on a bad
// command line or configuration file.
int BoardMain(int argc, char** argv);

}  // namespace xelto
