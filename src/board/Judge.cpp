/*
 * Decides whether a re-played game counts and fills in the board it belongs to. The checks run
 * from the verdict itself to rules, stage and seed, and the first that fails ends the judgement
 * with its reason. Daily games are recognised by deriving the day's game again from the server's
 * key, so no list of issued seeds is consulted.
 */
#include "board/Judge.h"

#include "board/Daily.h"
#include "board/ReplayCodec.h"

namespace xelto {

namespace {

RunResult Refused(RunResult r, std::string reason) {
  r.verified = false;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

RunResult Judge(const Verdict& v, const JudgeContext& c) {
  RunResult r;
  r.board = {v.rules, Hex16(v.stage), v.rank, ""};
  r.seed = v.seed;
  r.played = v.date;
  // A practice game is refused as one, whether or not its re-play holds.
  if (v.practice) return Refused(std::move(r), "practice: a practice game never counts on a board");
  // Score, frames and final hash are copied only after this test. A later refusal, for rules,
  // stage or seed, therefore still carries them.
  if (!v.ok()) return Refused(std::move(r), v.reason.empty() ? "not proven" : v.reason);
  r.score = v.score;
  r.cleared = v.cleared;
  r.frames = v.frames;
  r.final = Hex16(v.final);
  if (v.rules != c.rules) {
    return Refused(std::move(r), "rules: the game was played by rules version " +
                                     std::to_string(v.rules) + ", this board takes version " +
                                     std::to_string(c.rules));
  }
  if (v.stage != c.stage) {
    return Refused(std::move(r), "stage: the game was played on stage " + Hex16(v.stage) +
                                     ", this board takes stage " + Hex16(c.stage));
  }
  // Seed 0 skips the search and leaves the board's day empty, which keeps such games apart from
  // the daily ones.
  if (v.seed != 0) {
    const auto arrived = DaysOf(c.arrivedDay);
    bool daily = false;
    // A run arriving on 2024-03-01 is compared with that day, then with 2024-02-29. If the arrival
    // date cannot be read, the loop does not run and a nonzero seed is refused.
    for (int64_t back = 0; arrived && back <= 1 && !daily; ++back) {
      const DailyGame g = DailyOf(c.key, DateOf(*arrived - back));
      if (g.seed != v.seed) continue;
      // Once a seed matches, a wrong rank is final; the day before is not tried.
      if (g.rank != v.rank) {
        return Refused(std::move(r), "rank: the daily game of " + g.date + " is played at rank " +
                                         std::to_string(g.rank) + ", this one at rank " +
                                         std::to_string(v.rank));
      }
      r.board.day = g.date;
      daily = true;
    }
    if (!daily) {
      return Refused(std::move(r),
                     "seed: " + std::to_string(v.seed) +
                         " is neither the game's own seed 0 nor a daily seed this board gave "
                         "out (only the first game after the program starts has seed 0)");
    }
  }
  r.verified = true;
  return r;
}

}  // namespace xelto
