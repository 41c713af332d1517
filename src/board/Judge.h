// The board's own rules over a proven game: which games count, and on which board.
#pragma once

#include <cstdint>
#include <string>

#include "board/Store.h"
#include "verify/Verify.h"

namespace xelto {

struct JudgeContext {
  int32_t rules = 0;       // the rules of this server's build
  uint64_t stage = 0;      // the stage it proves games of
  std::string key;         // the server's key (the daily seeds)
  std::string arrivedDay;  // the server's date when the run arrived
};

// A practice game never counts. A proven game of this server's rules and stage, not practice, with
// the game's own seed (0) or the seed of the day it arrived or of the day before (a daily game
// begun before midnight) played at that day's rank, goes on its board. Anything else is refused
// with one line.
RunResult Judge(const Verdict& v, const JudgeContext& c);

}  // namespace xelto
