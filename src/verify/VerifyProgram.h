// xelto-verify: re-plays one replay headless and prints its verdict as one line of JSON.
//
//   xelto-verify FILE.xrp [--data DIR] [--max-frames N]
//   xelto-verify --rules            the rules version of this build
//
// Exit status: 0 proven, 1 refused (the re-played game differs from the replay, or this game
// does not play it: its rules, its stage, a practice start that fails), 2 unreadable or over a
// limit (not a replay, damaged, a newer format, more than --max-frames frames or 32 MB), and 2
// for a wrong command line.
#pragma once

#include <span>

namespace xelto {

int RunVerifyProgram(std::span<char* const> args);

}  // namespace xelto
