// The board's own rules and calendar: which proven games count and on which board, the daily
// game of each day, the server's settings.
#include <gtest/gtest.h>

#include "board/BoardOptions.h"
#include "board/BoardTestSupport.h"
#include "board/Daily.h"
#include "board/Judge.h"
#include "board/ReplayCodec.h"

namespace xelto {
namespace {

// Checks the rules that need neither a database nor a network: the calendar, the daily game drawn
// from a key and a date, the judge that puts a proven game on a board or refuses it, and the
// reading of settings. The judge's cases build on the others, since they draw real daily games for
// the days around one fixed date and feed their seeds and ranks back in. Refusals are compared by
// how their reason begins, so that part of the wording is fixed by these tests.
constexpr uint64_t kStage = 0x33cbf6a81e503962;
const std::string kKey = "0123456789abcdef0123456789abcdef";

// A verdict the judge accepts as it stands, on the board without a day because its seed is 0. The
// cases below spoil one thing at a time.
Verdict Proven(uint32_t seed = 0, int32_t rank = 3) {
  Verdict v;
  v.outcome = Verdict::Outcome::kProven;
  v.version = 1;
  v.rules = 1;
  v.stage = kStage;
  v.rank = rank;
  v.seed = seed;
  v.frames = 11435;
  v.score = 103900;
  v.cleared = true;
  v.final = 0xa5c492cb85fa0527;
  v.date = "2026-12-18T11:40:00Z";
  return v;
}

TEST(BoardCalendar, DatesCountDaysFrom1970) {
  // The dates sit on the leap year edges: 2000 has a February 29, and 47541 for 2100-03-01 comes
  // out only if 2100 has none.
  const std::pair<const char*, int64_t> days[] = {
      {"1970-01-01", 0}, {"2000-02-29", 11016}, {"2026-12-18", 20805}, {"2100-03-01", 47541}};
  for (const auto& [date, n] : days) {
    EXPECT_EQ(DaysOf(date), n) << date;
    EXPECT_EQ(DateOf(n), date);
  }
  // The form is strict: two-digit months and days, dashes, nothing after the day, a day that
  // exists, and none before 1970.
  for (const char* bad : {"", "2026-02-30", "2026-13-01", "2026-1-01", "26-12-18", "1969-12-31",
                          "2026/12/18", "2026-12-18x"}) {
    EXPECT_FALSE(DaysOf(bad)) << bad;
  }
  // The milliseconds are cut off, not rounded: 11.999 seconds past 11:43 print as 11.
  EXPECT_EQ(TimeOf(int64_t{20805} * 86'400'000 + 11 * 3'600'000 + 43 * 60'000 + 11'999),
            "2026-12-18T11:43:11Z");
}

TEST(BoardCalendar, TheClockCanBeSetToAnotherDay) {
  BoardClock clock;
  ASSERT_TRUE(clock.SetToday("2031-07-04"));
  EXPECT_EQ(clock.Today(), "2031-07-04");
  EXPECT_FALSE(clock.SetToday("not a date"));
  // A date that cannot be read leaves the day set before in place.
  EXPECT_EQ(clock.Today(), "2031-07-04");
}

TEST(BoardDaily, EachDayHasItsOwnGameTheSameForEveryone) {
  const DailyGame a = DailyOf(kKey, "2026-12-18");
  EXPECT_EQ(a, DailyOf(kKey, "2026-12-18"));
  EXPECT_NE(a.seed, DailyOf(kKey, "2026-12-19").seed);
  EXPECT_NE(a.seed, DailyOf("another server's key", "2026-12-18").seed);
  // Runs over 400 days in a row. Seed 0 must not turn up, because a game with seed 0 is judged as
  // the game's own seed and would land on the board without a day.
  for (int64_t d = 20000; d < 20400; ++d) {
    const DailyGame g = DailyOf(kKey, DateOf(d));
    EXPECT_NE(g.seed, 0u);
    EXPECT_GE(g.rank, 1);
    EXPECT_LE(g.rank, kDailyRankMax);
  }
}

TEST(BoardJudge, WhichProvenGamesCountAndOnWhichBoard) {
  const DailyGame today = DailyOf(kKey, "2026-12-18");
  const DailyGame yesterday = DailyOf(kKey, "2026-12-17");
  const DailyGame before = DailyOf(kKey, "2026-12-16");
  const DailyGame tomorrow = DailyOf(kKey, "2026-12-19");
  struct Case {
    const char* what;
    Verdict v;
    bool verified;
    const char* day;     // the board's day when verified
    const char* reason;  // how the reason begins when refused
  };
  Verdict practice = Proven();
  practice.practice = true;
  // Practice is looked at before the outcome, so a practice replay that also fails to play back is
  // still refused as practice.
  Verdict practiceBroken = practice;
  practiceBroken.outcome = Verdict::Outcome::kRefused;
  practiceBroken.reason = "replay out of sync at frame 300";
  Verdict desync = Proven();
  desync.outcome = Verdict::Outcome::kRefused;
  desync.reason = "replay out of sync at frame 300";
  Verdict otherRules = Proven();
  otherRules.rules = 2;
  Verdict otherStage = Proven();
  otherStage.stage = 1;
  // Yesterday's game still counts, on yesterday's board, but the one before it and tomorrow's do
  // not. The wrong rank is made with rank % kDailyRankMax + 1, which steps to the next rank and
  // wraps the highest to 1, so it stays in range.
  const Case cases[] = {
      {"the game's own seed", Proven(), true, "", ""},
      {"a desync", desync, false, "", "replay out of sync"},
      {"practice", practice, false, "", "practice:"},
      {"practice that does not even play back", practiceBroken, false, "", "practice:"},
      {"other rules", otherRules, false, "", "rules:"},
      {"another stage", otherStage, false, "", "stage:"},
      {"today's daily game", Proven(today.seed, today.rank), true, "2026-12-18", ""},
      {"yesterday's, begun before midnight", Proven(yesterday.seed, yesterday.rank), true,
       "2026-12-17", ""},
      {"the day before yesterday's", Proven(before.seed, before.rank), false, "", "seed:"},
      {"tomorrow's, not given out yet", Proven(tomorrow.seed, tomorrow.rank), false, "", "seed:"},
      {"today's seed at another rank", Proven(today.seed, today.rank % kDailyRankMax + 1), false,
       "", "rank:"},
      {"the seed of a later game of one run", Proven(0x2545f491u), false, "", "seed:"},
  };
  for (const Case& c : cases) {
    // The judge gets the board's rules, stage, key and today's date, and has to work out from the
    // key which seeds are open.
    const RunResult r = Judge(c.v, {1, kStage, kKey, "2026-12-18"});
    EXPECT_EQ(r.verified, c.verified) << c.what << ": " << r.reason;
    if (c.verified) {
      EXPECT_EQ(r.board.day, c.day) << c.what;
      // The verdict holds stage and final as numbers; the result carries them as 16 hex digits.
      EXPECT_EQ(r.board.stage, "33cbf6a81e503962");
      EXPECT_EQ(r.score, 103900);
      EXPECT_EQ(r.final, "a5c492cb85fa0527");
    } else {
      EXPECT_TRUE(r.reason.starts_with(c.reason)) << c.what << ": " << r.reason;
    }
  }
}

TEST(BoardOptionsTest, TheCommandLineAndTheConfigurationFile) {
  BoardOptions o;
  EXPECT_EQ(o.listen, "127.0.0.1:8080");
  // Mixes the accepted forms: a value after = or as the next word, and a bare switch, which means
  // on. --worker must not swallow the option that follows it.
  std::vector<std::string> words = {"--listen",         "0.0.0.0:9000",     "--workers=3",
                                    "--worker",         "--frames-per-day", "500",
                                    "--trust-proxy=off"};
  std::vector<char*> args;
  // The pointers lead into the strings of words, so words must stay unchanged while args is in
  // use.
  for (std::string& w : words) args.push_back(w.data());
  std::string why;
  ASSERT_TRUE(ParseBoardArgs(args, o, &why)) << why;
  EXPECT_EQ(o.listen, "0.0.0.0:9000");
  EXPECT_EQ(o.workers, 3);
  EXPECT_TRUE(o.workerOnly);
  EXPECT_EQ(o.framesPerDay, 500);
  EXPECT_FALSE(o.trustProxy);

  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"--workers", "many"}, "--workers: a whole number"},
      {{"--workers", "999"}, "--workers: a whole number from 0 to 256"},
      {{"--listen"}, "--listen needs a value"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"serve"}, "unknown argument 'serve'"},
      {{"--worker=maybe"}, "--worker: on or off"},
  };
  for (const auto& [line, message] : bad) {
    // Copied because the parser takes pointers to writable characters, and the table is const.
    std::vector<std::string> w = line;
    std::vector<char*> a;
    for (std::string& x : w) a.push_back(x.data());
    BoardOptions p;
    EXPECT_FALSE(ParseBoardArgs(a, p, &why));
    EXPECT_TRUE(why.starts_with(message)) << why;
  }

  BoardOptions c;
  // Covers what a hand-written file may hold: a comment, an empty line, a CRLF ending,
  // indentation, and = with or without spaces around it.
  ASSERT_TRUE(
      ParseBoardConfig("# the board\n\nlisten = 127.0.0.1:8081\r\n  workers=2\n"
                       "db = /var/lib/xelto-board/board.db\ntrust-proxy = on\n",
                       c, &why))
      << why;
  EXPECT_EQ(c.listen, "127.0.0.1:8081");
  EXPECT_EQ(c.workers, 2);
  EXPECT_EQ(c.db, "/var/lib/xelto-board/board.db");
  EXPECT_TRUE(c.trustProxy);
  EXPECT_FALSE(ParseBoardConfig("listen = x\nworkers two\n", c, &why));
  EXPECT_EQ(why, "line 2: not a setting: 'workers two'");
  EXPECT_FALSE(ParseBoardConfig("cpu-seconds = 0\n", c, &why));
  EXPECT_TRUE(why.starts_with("line 1: cpu-seconds: a whole number from 1")) << why;
}

TEST(BoardOptionsTest, TheCommandLineWinsOverTheFile) {
  test::TempFolder tmp;
  tmp.Write("board.conf", "listen = 127.0.0.1:7000\nworkers = 2\n");
  // The file says 2 workers and the command line says 5. Only workers is named in both, so listen
  // must still come from the file.
  std::vector<std::string> words = {"--config", tmp.Path("board.conf"), "--workers", "5"};
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  BoardOptions o;
  std::string why;
  ASSERT_TRUE(LoadBoardOptions(args, o, &why)) << why;
  EXPECT_EQ(o.listen, "127.0.0.1:7000");
  EXPECT_EQ(o.workers, 5);
  words[1] = tmp.Path("missing.conf");
  // Built anew because giving words[1] a new text may move its characters and leave the old
  // pointer dangling.
  args = {words[0].data(), words[1].data()};
  EXPECT_FALSE(LoadBoardOptions(args, o, &why));
  EXPECT_NE(why.find("missing.conf"), std::string::npos) << why;
}

}  // namespace
}  // namespace xelto
