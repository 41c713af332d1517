// The daily challenge: the day's game the same on every machine for a date and another the next
// day (from the date alone, and from the board), the local best of the day, and a game started
// with a given seed and rank: its replay proven by the verifier and listed by a real xelto-board
// on that day's board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <set>

#include "frontends/headless/HeadlessRun.h"
#include "online/Daily.h"
#include "online/OnlinePlay.h"
#include "online/OnlineTestSupport.h"
#include "verify/Verify.h"

namespace xelto {
namespace {

// The day count is added to a sys_days, so month and year ends carry over by themselves:
// DateAfter(14) is 2027-01-01.
std::string DateAfter(int days) {
  const auto d = std::chrono::sys_days{std::chrono::year(2026) / 12 / 18} + std::chrono::days(days);
  const std::chrono::year_month_day ymd{d};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return buf;
}

TEST(DailyGame, FromTheDateAloneTheSameEverywhereAndAnotherTheNextDay) {
  // Pinned: every build, on every machine, plays this game on this date.
  const DailyGame g = LocalDaily("2026-12-18");
  EXPECT_EQ(g, (DailyGame{"2026-12-18", 14, 3581961789u, false}));
  EXPECT_EQ(LocalDaily("2026-12-18"), g);
  std::set<uint32_t> seeds;
  std::set<int32_t> ranks;
  // 366 days from 2026-12-18 reach the same date a year later, 2027-12-18.
  for (int d = 0; d < 366; ++d) {
    const DailyGame day = LocalDaily(DateAfter(d));
    // Seed 0 is kept for the game's own start, so a day's game can never have it.
    EXPECT_NE(day.seed, 0u);
    EXPECT_GE(day.rank, 1);
    EXPECT_LE(day.rank, kDailyRanks);
    seeds.insert(day.seed);
    ranks.insert(day.rank);
    if (d > 0) {
      EXPECT_NE(day.seed, LocalDaily(DateAfter(d - 1)).seed) << DateAfter(d);
    }
  }
  // The set drops duplicates, so a size of 366 means that no seed came twice in the year, not only
  // that neighbouring days differ.
  EXPECT_EQ(seeds.size(), 366u);
  EXPECT_EQ(ranks.size(), static_cast<size_t>(kDailyRanks)) << "a year meets every rank";
}

TEST(DailyGame, TheDateIsTheMachinesInUtcOrTheOneTheTestFixes) {
  ::setenv("XELTO_TODAY", "2026-12-18", 1);
  EXPECT_EQ(TodayUtc(), "2026-12-18");
  ::setenv("XELTO_TODAY", "2026-13-01", 1);
  // Read while the bad date is still set: month 13 is refused and the clock's date is used
  // instead. The comparison below reads the clock again with the variable gone.
  const std::string today = TodayUtc();
  ::unsetenv("XELTO_TODAY");
  EXPECT_EQ(today, TodayUtc()) << "a date that is none is not taken";
  EXPECT_TRUE(IsDate(today));
}

TEST(DailyGame, TheLocalBestOfTheDay) {
  test::TempFolder tmp;
  const std::string path = test::Settings(tmp, "[env]\nhis=500\n");
  std::string error;
  bool improved = false;
  ASSERT_TRUE(SaveDailyBest(path, {"2026-12-18", 300}, &error, &improved)) << error;
  EXPECT_TRUE(improved);
  ASSERT_TRUE(SaveDailyBest(path, {"2026-12-18", 200}, &error, &improved)) << error;
  EXPECT_FALSE(improved) << "a lower score of the same day";
  ASSERT_TRUE(SaveDailyBest(path, {"2026-12-17", 900}, &error, &improved)) << error;
  EXPECT_FALSE(improved) << "an earlier day's game, finished late";
  // Of 300, then 200 on the same day, then 900 for the day before, the first is still stored: the
  // date is compared before the score, and an older date never replaces a newer one.
  EXPECT_EQ(ReadDailyBest(IniFile(path)), (DailyBest{"2026-12-18", 300}));
  ASSERT_TRUE(SaveDailyBest(path, {"2026-12-19", 10}, &error, &improved)) << error;
  EXPECT_TRUE(improved) << "a new day starts again";
  EXPECT_EQ(ReadDailyBest(IniFile(path)), (DailyBest{"2026-12-19", 10}));
  // The save replaces the one `best` line and leaves the [env] section as it was.
  EXPECT_EQ(tmp.Read("Xelto.ini"), "[env]\nhis=500\n[daily]\nbest=2026-12-19 10\n");
  // Nothing, a date without a score, a score that is no number, a word for a date and a negative
  // score each read as no best at all.
  for (const char* bad : {"", "2026-12-19", "2026-12-19 x", "yesterday 5", "2026-12-19 -5"}) {
    EXPECT_FALSE(ReadDailyBest(IniFile::FromText("x", std::string("[daily]\nbest=") + bad))) << bad;
  }
}

// A game started with the seed and rank, then `frames` frames of random input, as the window
// records it.
std::optional<Replay> PlaySeeded(uint32_t seed, int32_t rank, int frames, std::string* error) {
  test::TempFolder tmp;
  // The title's rank is another: the start sets the game's own.
  const std::string ini = test::Settings(tmp, "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=5\n");
  // Declared before `run`, because the callback writes to it by reference and it has to outlive
  // the run.
  std::optional<Replay> played;
  SessionSetup setup(ini);
  setup.saveHiScore = false;
  setup.onReplay = [&](const Replay& r) {
    // Only the first replay is kept. Random input may go on past the end of the seeded game, and a
    // later replay would be of another game.
    if (!played) played = r;
  };
  HeadlessRun run(std::move(setup));
  if (!run.Start()) return std::nullopt;
  // A few frames of the title first, the stick held right (it would step the rank).
  for (int i = 0; i < 3; ++i) run.Step({{1, 0, 0}, {}});
  if (!StartSeededGame(run.Session(), seed, rank, error)) return std::nullopt;
  // The standard fixes the numbers mt19937 gives for a seed, so the same arguments produce the
  // same input each time.
  std::mt19937 random(seed);
  for (int k = 0; k < frames && run.Running(); ++k) {
    const auto r = random();
    // One random number is split into independent parts: r = 14 gives 14 % 3 - 1 = 1 for x, 14 / 3
    // % 3 - 1 = 0 for y and 14 / 9 % 4 = 1 for the buttons.
    run.Step({{static_cast<int32_t>(r % 3) - 1, static_cast<int32_t>(r / 3 % 3) - 1,
               static_cast<uint32_t>(r / 9 % 4)},
              {}});
  }
  // Comes before the return, so that a replay handed over only as the run closes is still caught
  // in `played`.
  run.Finish();
  return played;
}

TEST(DailyGame, AGameStartedWithItsSeedAndRankIsProvenAsThatGame) {
  std::string error;
  const auto played = PlaySeeded(2771413785u, 20, 700, &error);
  ASSERT_TRUE(played) << error;
  EXPECT_EQ(played->seed, 2771413785u);
  EXPECT_EQ(played->rank, 20);
  const auto verifier = Verifier::Open(".", &error);
  ASSERT_TRUE(verifier) << error;
  const Verdict v = verifier->Verify(FormatReplay(*played));
  EXPECT_TRUE(v.ok()) << v.reason;
  EXPECT_EQ(v.seed, 2771413785u);
  EXPECT_EQ(v.rank, 20);
  EXPECT_EQ(v.score, played->score);
  // The same replay is judged three times and only the daily game beside it changes. Its seed is
  // not 0, so it may be sent only as a daily game whose seed came from the board: the last field
  // set to false, or no daily game at all, each gives its own refusal.
  EXPECT_EQ(WhyNotSent(*played, DailyGame{"2026-12-18", 20, 2771413785u, true}), std::nullopt);
  EXPECT_EQ(WhyNotSent(*played, DailyGame{"2026-12-18", 20, 2771413785u, false}),
            "A DAILY GAME PLAYED OFFLINE IS KEPT HERE ONLY");
  EXPECT_EQ(WhyNotSent(*played, std::nullopt),
            "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD");
}

TEST(DailyGame, OnlyFromTheTitleScreen) {
  test::TempFolder tmp;
  HeadlessRun run(test::Settings(tmp, "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n"));
  ASSERT_TRUE(run.Start());
  std::string error;
  // Rank 0 is refused before anything starts, so the session is still at the title and the next
  // call succeeds. The third call then fails only because that game is under way.
  EXPECT_FALSE(StartSeededGame(run.Session(), 5, 0, &error));
  EXPECT_EQ(error, "the rank must be 1..99");
  ASSERT_TRUE(StartSeededGame(run.Session(), 5, 3, &error)) << error;
  EXPECT_FALSE(StartSeededGame(run.Session(), 5, 3, &error));
  EXPECT_EQ(error, "a game starts only from the title screen");
}

TEST(DailyGame, TheBoardsDayTheSameForEveryClientAndPlacedOnItsBoard) {
  XELTO_NEEDS_BOARD();
  test::TempFolder tmp;
  test::BoardProcess board({"--today", "2026-12-18", "--workers", "2", "--data", XELTO_GAME_DIR});
  ASSERT_NE(board.Port(), 0) << board.Log();
  BoardClient one(test::Local(board.Port())), two(test::Local(board.Port()));
  const auto a = one.Daily(), b = two.Daily(), before = two.Daily("2026-12-17");
  // The answers arrive later, so each is waited for before Value() or Failure() is read.
  ASSERT_TRUE(test::Answered(a) && test::Answered(b) && test::Answered(before));
  ASSERT_TRUE(a->Value() && b->Value() && before->Value()) << a->Failure().why;
  const DailyGame today = DailyFromBoard(*a->Value());
  EXPECT_EQ(today, DailyFromBoard(*b->Value()));
  EXPECT_EQ(today.date, "2026-12-18");
  EXPECT_TRUE(today.fromBoard);
  // A past day's game is still given out, unlike tomorrow's below, and has another seed.
  EXPECT_NE(DailyFromBoard(*before->Value()).seed, today.seed);
  const auto tomorrow = one.Daily("2026-12-19");
  ASSERT_TRUE(test::Answered(tomorrow));
  EXPECT_FALSE(tomorrow->Value()) << "a day's game is given out on that day";
  EXPECT_EQ(tomorrow->Failure().kind, OnlineFailure::Kind::kRefused);
  EXPECT_EQ(tomorrow->Failure().status, 403);

  std::string error;
  const auto played = PlaySeeded(today.seed, today.rank, 400, &error);
  ASSERT_TRUE(played) << error;
  OnlineSetup setup;
  setup.settingsPath = test::Settings(tmp, "[online]\nname=dana\n");
  setup.settings.server = test::Local(board.Port());
  setup.settings.name = "dana";
  setup.outbox = tmp.Path("outbox");
  OnlinePlay online(setup);
  // `today` has to be passed along: without it a game with this seed would be taken for a later
  // game of the session and not be queued.
  const EndedGame ended = online.GameEnded(*played, today);
  ASSERT_TRUE(ended.queued) << ended.notSent;
  EXPECT_TRUE(ended.dailyBest);
  EXPECT_EQ(ReadDailyBest(IniFile(setup.settingsPath)), (DailyBest{"2026-12-18", played->score}));
  std::vector<SentGame> results;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        // Update() has to be called again and again for the sending to move on, and TakeResults()
        // hands results over, so they are gathered here. The long limit leaves the board time to
        // play the game again.
        online.Update();
        for (SentGame& g : online.TakeResults()) results.push_back(std::move(g));
        return !results.empty();
      },
      std::chrono::seconds(120)));
  ASSERT_EQ(results[0].outcome, SentGame::Outcome::kPlaced) << results[0].reason;
  EXPECT_EQ(results[0].day, "2026-12-18");
  // The board was started for this test and has received no other game, so this one must come
  // first.
  EXPECT_EQ(results[0].place, 1);
  EXPECT_EQ(results[0].rank, today.rank);
  EXPECT_EQ(results[0].Lines(),
            std::vector<std::string>{"PLACED 1ST ON THE DAILY BOARD 2026-12-18"});
  EXPECT_TRUE(online.Box().Waiting().empty());
}

}  // namespace
}  // namespace xelto
