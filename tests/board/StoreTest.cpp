// What the board keeps, on both databases: one table of cases, each on a fresh SQLite file and
// on a fresh database of a PostgreSQL 15 cluster that the test starts itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/BoardTestSupport.h"
#include "board/Store.h"

namespace xelto {
namespace {

// Runs one table of cases against the Store, first on SQLite and then on PostgreSQL, so both
// databases must give the same answers. A case follows runs along their path: Submit queues one or
// turns it away, Claim hands it to a worker under a named lease, Finish records the result, and
// Run, Top, Boards and Player read it back. The cases pass the time in as numbers, so leases end
// without any waiting. They count on an empty store, since they check exact totals and places.
constexpr int64_t kT = int64_t{20805} * 86'400'000 + 43'200'000;  // 2026-12-18, noon
const std::string kStage = "33cbf6a81e503962";

// Fills in a submission that is accepted unless a case spoils it. The id comes from the digest, so
// runs meant to be kept apart need different digests. Both token hashes follow from the player's
// name, so a first submission takes the name and later ones match it. All share one address and
// one day, with a frame limit high enough not to matter.
Submission Sub(const std::string& player, const std::string& digest, const std::string& claim,
               int64_t frames = 1000) {
  Submission s;
  s.id = "run" + digest;
  s.player = player;
  s.newTokenHash = "token-of-" + player;
  s.tokenHash = "token-of-" + player;
  s.replay = "kept bytes of " + digest;
  s.replayBytes = 100;
  s.digest = digest;
  s.claim = claim;
  s.frames = frames;
  s.address = "address";
  s.nowMs = kT;
  s.day = "2026-12-18";
  s.framesPerDay = 1'000'000;
  return s;
}

RunResult Verified(int32_t score, int32_t rank = 3, const std::string& final = "",
                   const std::string& day = "") {
  RunResult r;
  r.verified = true;
  r.board = {1, kStage, rank, day};
  r.score = score;
  r.frames = 600;
  // The final state stands for the game itself, so by default it is made from score and rank: 500
  // at rank 3 gives f500-3. Two different games with equal score and rank need finals of their
  // own, or the second is refused as a duplicate.
  r.final = final.empty() ? "f" + std::to_string(score) + "-" + std::to_string(rank) : final;
  r.played = "2026-12-18T11:40:00Z";
  return r;
}

// Submits and proves one run at once: its id.
std::string Listed(Store& store, const std::string& player, const std::string& digest,
                   const RunResult& result) {
  Submission s = Sub(player, digest, "claim-" + digest);
  const SubmitAnswer a = store.Submit(s);
  EXPECT_EQ(a.kind, SubmitAnswer::Kind::kQueued) << digest;
  // Claim takes the oldest waiting run, so this helper works only when nothing else is waiting.
  const auto job = store.Claim(kT, 60'000, "lease-" + digest);
  EXPECT_TRUE(job);
  // A fatal assertion needs a function that returns void, so this one leaves by hand.
  if (!job) return {};
  EXPECT_EQ(job->id, a.id);
  EXPECT_TRUE(store.Finish(*job, result, kT + 1000));
  return a.id;
}

void QueuedClaimedVerifiedAndPlaced(Store& store) {
  const SubmitAnswer a = store.Submit(Sub("alice", "d1", "c1"));
  EXPECT_EQ(a.kind, SubmitAnswer::Kind::kQueued);
  EXPECT_TRUE(a.newPlayer);
  EXPECT_EQ(a.status, "queued");
  EXPECT_EQ(store.Pending(), 1);
  const auto job = store.Claim(kT, 60'000, "lease-1");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, a.id);
  EXPECT_EQ(job->replay, "kept bytes of d1");
  EXPECT_EQ(job->day, "2026-12-18");
  EXPECT_EQ(job->attempts, 1);
  // The clock has not moved, so the first lease still has its 60 seconds to run.
  EXPECT_FALSE(store.Claim(kT, 60'000, "lease-2")) << "a run held by a worker is not taken again";
  EXPECT_EQ(store.Run(a.id)->status, "working");
  ASSERT_TRUE(store.Finish(*job, Verified(103900), kT + 500));
  const auto run = store.Run(a.id);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->status, "verified");
  EXPECT_EQ(run->player, "alice");
  EXPECT_EQ(run->score, 103900);
  EXPECT_EQ(run->place, 1);
  EXPECT_EQ(run->submittedMs, kT);
  EXPECT_EQ(run->finishedMs, kT + 500);
  // The board is named by rules, stage, rank and day, an empty day being the game's own seed. The
  // numbers after it are how many entries to give and how many to skip.
  const auto top = store.Top({1, kStage, 3, ""}, 10, 0);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].id, a.id);
  EXPECT_EQ(top[0].player, "alice");
  EXPECT_EQ(store.Pending(), 0);
  const auto boards = store.Boards();
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].entries, 1);
  EXPECT_EQ(boards[0].best, 103900);
  EXPECT_EQ(store.Replay(a.id), "kept bytes of d1");
}

void ANameIsItsTokensAlone(Store& store) {
  ASSERT_EQ(store.Submit(Sub("bob", "d1", "c1")).kind, SubmitAnswer::Kind::kQueued);
  // Only tokenHash is changed here and below. newTokenHash still fits the name, so it must not be
  // enough to get in.
  Submission none = Sub("bob", "d2", "c2");
  none.tokenHash.clear();
  EXPECT_EQ(store.Submit(none).kind, SubmitAnswer::Kind::kForbidden);
  Submission wrong = Sub("bob", "d3", "c3");
  wrong.tokenHash = "token-of-mallory";
  EXPECT_EQ(store.Submit(wrong).kind, SubmitAnswer::Kind::kForbidden);
  EXPECT_EQ(store.Pending(), 1) << "a refused name keeps nothing";
  const SubmitAnswer right = store.Submit(Sub("bob", "d4", "c4"));
  EXPECT_EQ(right.kind, SubmitAnswer::Kind::kQueued);
  EXPECT_FALSE(right.newPlayer);
}

void CopiesAreKeptOnce(Store& store) {
  const SubmitAnswer first = store.Submit(Sub("carol", "d1", "c1"));
  // The same file again, from another player too.
  const SubmitAnswer again = store.Submit(Sub("dave", "d1", "c9"));
  EXPECT_EQ(again.kind, SubmitAnswer::Kind::kCopy);
  EXPECT_EQ(again.id, first.id);
  EXPECT_TRUE(again.newPlayer) << "dave's name is his now, with his token";
  // Another file claiming that game while the first waits: re-played on its own (the claim
  // is not proven yet).
  const SubmitAnswer waiting = store.Submit(Sub("carol", "d2", "c1"));
  EXPECT_EQ(waiting.kind, SubmitAnswer::Kind::kQueued);
  // Two runs wait, and the oldest, d1, is the one handed out. The check of other.id below depends
  // on that.
  const auto job = store.Claim(kT, 60'000, "lease");
  ASSERT_TRUE(store.Finish(*job, Verified(700), kT));
  // Once the game is on the board, a file claiming it (recorded again: another date line) is
  // that run's copy.
  const SubmitAnswer other = store.Submit(Sub("carol", "d3", "c1"));
  EXPECT_EQ(other.kind, SubmitAnswer::Kind::kCopy);
  EXPECT_EQ(other.id, first.id);
  EXPECT_EQ(other.status, "verified");
  // A refused file sent again is refused again: the same run.
  const auto second = store.Claim(kT, 60'000, "lease2");
  // A result is unverified until it is set so, which makes this a refusal with a reason.
  RunResult refused;
  refused.reason = "replay out of sync at frame 300";
  ASSERT_TRUE(store.Finish(*second, refused, kT));
  // Sent under a third name and a new claim, so only the digest can lead back to the refused run.
  const SubmitAnswer same = store.Submit(Sub("erik", "d2", "c7"));
  EXPECT_EQ(same.kind, SubmitAnswer::Kind::kCopy);
  EXPECT_EQ(same.id, waiting.id);
  EXPECT_EQ(same.status, "refused");
}

void TheRateLimitKeepsNothing(Store& store) {
  auto sub = [](const std::string& player, const std::string& d) {
    Submission s = Sub(player, d, "c" + d, 1000);
    // Room for two games of 1000 frames but not for a third.
    s.framesPerDay = 2500;
    return s;
  };
  EXPECT_EQ(store.Submit(sub("erin", "1")).kind, SubmitAnswer::Kind::kQueued);
  EXPECT_EQ(store.Submit(sub("erin", "2")).kind, SubmitAnswer::Kind::kQueued);
  // Another name at the same address and on the same day draws on the same count, so a new name
  // does not get around the limit.
  const SubmitAnswer over = store.Submit(sub("frank", "3"));
  EXPECT_EQ(over.kind, SubmitAnswer::Kind::kRateLimited);
  // The figure includes the game just refused: 2000 already counted and 1000 more asked for,
  // against 2500.
  EXPECT_EQ(over.framesToday, 3000);
  EXPECT_EQ(store.Pending(), 2);
  EXPECT_FALSE(store.Player("frank")) << "a refused request makes no player";
  Submission other = sub("frank", "4");
  other.address = "another address";
  EXPECT_EQ(store.Submit(other).kind, SubmitAnswer::Kind::kQueued);
  Submission tomorrow = sub("erin", "5");
  tomorrow.day = "2026-12-19";
  EXPECT_EQ(store.Submit(tomorrow).kind, SubmitAnswer::Kind::kQueued);
  store.ForgetRatesBefore("2026-12-19");
  // Dated 2026-12-18 again, the day that was full above, so it passes only if that day's count is
  // gone.
  EXPECT_EQ(store.Submit(sub("erin", "6")).kind, SubmitAnswer::Kind::kQueued)
      << "yesterday's count forgotten";
}

void TwoCopiesOfOneGameVerifyOnce(Store& store) {
  const SubmitAnswer a = store.Submit(Sub("gina", "d1", "c1"));
  const SubmitAnswer b = store.Submit(Sub("hank", "d2", "c2"));
  // Both runs are claimed before either is finished, and their digests and claims differ. The
  // match can therefore show only in the proven result, when the second is finished.
  const auto ja = store.Claim(kT, 60'000, "la");
  const auto jb = store.Claim(kT, 60'000, "lb");
  ASSERT_TRUE(ja && jb);
  ASSERT_TRUE(store.Finish(*ja, Verified(5000, 3, "0123456789abcdef"), kT));
  // Finish still succeeds, because the worker holds its lease; it is the store that turns the
  // verified result into a refusal.
  ASSERT_TRUE(store.Finish(*jb, Verified(5000, 3, "0123456789abcdef"), kT));
  const auto second = store.Run(b.id);
  EXPECT_EQ(second->status, "refused");
  EXPECT_EQ(second->duplicateOf, a.id);
  EXPECT_NE(second->reason.find(a.id), std::string::npos) << second->reason;
  EXPECT_EQ(store.Top({1, kStage, 3, ""}, 10, 0).size(), 1u);
  EXPECT_EQ(store.Boards()[0].entries, 1);
}

void ALeaseThatEndsLetsAnotherWorkerHaveTheRun(Store& store) {
  const SubmitAnswer a = store.Submit(Sub("ivan", "d1", "c1"));
  const auto first = store.Claim(kT, 1000, "first");
  ASSERT_TRUE(first);
  EXPECT_FALSE(store.Claim(kT + 500, 1000, "second"));
  // The first lease ran from kT to kT + 1000, so the claim at kT + 500 finds nothing and this one
  // takes the run over.
  const auto second = store.Claim(kT + 1500, 1000, "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, a.id);
  EXPECT_EQ(second->attempts, 2);
  // The late worker's result must be dropped, or it would overwrite a run that another worker now
  // holds.
  EXPECT_FALSE(store.Finish(*first, Verified(10), kT + 1600)) << "the first lost its lease";
  EXPECT_TRUE(store.Finish(*second, Verified(10), kT + 1700));
  EXPECT_EQ(store.Run(a.id)->status, "verified");
  // While its process lives, a worker's leases are renewed: the run stays its own.
  store.Submit(Sub("ivan", "d2", "c2"));
  ASSERT_TRUE(store.Claim(kT, 1000, "process-a-1"));
  // Renew takes the moment the lease is to end, where Claim takes a length. The end moves from kT
  // + 1000 to kT + 5000, so the claim at kT + 2000 fails and the one at kT + 5001 succeeds.
  EXPECT_TRUE(store.Renew("process-a-1", kT + 5000));
  EXPECT_FALSE(store.Renew("process-b-1", kT + 5000));
  EXPECT_FALSE(store.Claim(kT + 2000, 1000, "process-b-1"));
  EXPECT_TRUE(store.Claim(kT + 5001, 1000, "process-b-1"));
  EXPECT_FALSE(store.Renew("process-a-1", kT + 9000)) << "the lease is lost";
}

void WhatWasInHandWhenTheServerStoppedIsQueuedAgain(Store& store) {
  store.Submit(Sub("jane", "d1", "c1"));
  store.Submit(Sub("jane", "d2", "c2"));
  ASSERT_TRUE(store.Claim(kT, 600'000, "gone"));
  // The count is 1 because only the claimed run goes back; the other was still waiting. The lease
  // had ten minutes left, so requeueing does not wait for leases to end.
  EXPECT_EQ(store.RequeueAll(), 1);
  const auto a = store.Claim(kT, 600'000, "back");
  const auto b = store.Claim(kT, 600'000, "back2");
  ASSERT_TRUE(a && b);
  // Both runs carry the same submission time, and the requeued one still keeps its turn ahead of
  // the other.
  EXPECT_EQ(a->id, "rund1") << "the oldest first";
  EXPECT_EQ(b->id, "rund2");
}

void PlacesGoBestFirstAndTheEarlierOfEqualScores(Store& store) {
  const std::string low = Listed(store, "kim", "1", Verified(500));
  const std::string first = Listed(store, "lee", "2", Verified(700, 3, "a"));
  // Ties with the run before it in score and in both times, so only the order in which they came
  // can put it second.
  const std::string second = Listed(store, "max", "3", Verified(700, 3, "b"));
  const std::string least = Listed(store, "kim", "4", Verified(300));
  const auto top = store.Top({1, kStage, 3, ""}, 10, 0);
  // Both of kim's runs are listed: a board holds runs, not one line for each player.
  ASSERT_EQ(top.size(), 4u);
  const std::vector<std::string> order = {first, second, low, least};
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].id, order[i]);
    EXPECT_EQ(top[i].place, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(store.Run(order[i])->place, static_cast<int64_t>(i) + 1);
  }
  const auto page = store.Top({1, kStage, 3, ""}, 2, 2);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].id, low);
  // Places count from the top of the board, not of the page: after skipping 2, the first entry is
  // third.
  EXPECT_EQ(page[0].place, 3);
}

void BoardsOfRanksAndDays(Store& store) {
  const std::string r1 = Listed(store, "nia", "1", Verified(100, 1));
  const std::string r5 = Listed(store, "oli", "2", Verified(900, 5));
  const std::string daily = Listed(store, "oli", "3", Verified(5000, 7, "", "2026-12-18"));
  // Rank 0 asks for all ranks together. The daily game has the highest score, so it would come
  // first if it were let in.
  const auto all = store.Top({1, kStage, 0, ""}, 10, 0);
  ASSERT_EQ(all.size(), 2u) << "every rank of the game's own seed, the daily game apart";
  EXPECT_EQ(all[0].id, r5);
  EXPECT_EQ(all[0].rank, 5);
  EXPECT_EQ(all[1].id, r1);
  const auto day = store.Top({1, kStage, 7, "2026-12-18"}, 10, 0);
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0].id, daily);
  EXPECT_TRUE(store.Top({1, kStage, 7, ""}, 10, 0).empty());
  EXPECT_TRUE(store.Top({2, kStage, 5, ""}, 10, 0).empty()) << "other rules, another board";
  // Rank 1, rank 5 and the day's rank 7 make three; asking for all ranks does not add a board.
  EXPECT_EQ(store.Boards().size(), 3u);
}

void APlayersBestOnEachBoard(Store& store) {
  Listed(store, "pat", "1", Verified(100, 1));
  const std::string best1 = Listed(store, "pat", "2", Verified(300, 1));
  const std::string best2 = Listed(store, "pat", "3", Verified(200, 2));
  Listed(store, "quin", "4", Verified(250, 2));
  const auto p = store.Player("pat");
  ASSERT_TRUE(p);
  // One pair for each board pat is on, in order of rank, with the board first and the entry
  // second. The 100 points at rank 1 give way to the 300, and the 200 at rank 2 take second place
  // behind quin's 250.
  ASSERT_EQ(p->best.size(), 2u);
  EXPECT_EQ(p->best[0].second.id, best1);
  EXPECT_EQ(p->best[0].second.place, 1);
  EXPECT_EQ(p->best[1].second.id, best2);
  EXPECT_EQ(p->best[1].first.rank, 2);
  EXPECT_EQ(p->best[1].second.place, 2);
  EXPECT_FALSE(store.Player("nobody"));
}

void TheServerKeyIsMadeOnce(Store& store) {
  EXPECT_EQ(store.ServerKey("first"), "first");
  // A key offered later is ignored and the stored one comes back, so a restart keeps the key of
  // the first start.
  EXPECT_EQ(store.ServerKey("second"), "first");
}

struct StoreCase {
  const char* name;
  void (*run)(Store&);
};

// To add a case, write its function and list it here; both databases then run it. A row's position
// also names its PostgreSQL database, from case0 on.
const StoreCase kCases[] = {
    {"QueuedClaimedVerifiedAndPlaced", QueuedClaimedVerifiedAndPlaced},
    {"ANameIsItsTokensAlone", ANameIsItsTokensAlone},
    {"CopiesAreKeptOnce", CopiesAreKeptOnce},
    {"TheRateLimitKeepsNothing", TheRateLimitKeepsNothing},
    {"TwoCopiesOfOneGameVerifyOnce", TwoCopiesOfOneGameVerifyOnce},
    {"ALeaseThatEndsLetsAnotherWorkerHaveTheRun", ALeaseThatEndsLetsAnotherWorkerHaveTheRun},
    {"WhatWasInHandWhenTheServerStoppedIsQueuedAgain",
     WhatWasInHandWhenTheServerStoppedIsQueuedAgain},
    {"PlacesGoBestFirstAndTheEarlierOfEqualScores", PlacesGoBestFirstAndTheEarlierOfEqualScores},
    {"BoardsOfRanksAndDays", BoardsOfRanksAndDays},
    {"APlayersBestOnEachBoard", APlayersBestOnEachBoard},
    {"TheServerKeyIsMadeOnce", TheServerKeyIsMadeOnce},
};

class BoardStoreSqlite : public testing::TestWithParam<StoreCase> {};

TEST_P(BoardStoreSqlite, Case) {
  test::TempFolder tmp;
  // Declared after the folder, so the pool is gone before the folder and its database file are
  // removed.
  DbPool pool(tmp.Path("board.db"), 4);
  Store store(pool);
  store.CreateSchema();
  store.CreateSchema();  // a second start finds its tables
  GetParam().run(store);
}

// GoogleTest allows only letters, digits and underscores in these names, so the rows use plain
// function names.
INSTANTIATE_TEST_SUITE_P(Cases, BoardStoreSqlite, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StoreCase>& i) { return i.param.name; });

// One cluster for the whole table (it takes a second or two to start), a database per case.
TEST(BoardStorePostgres, EveryCaseOnItsOwnDatabase) {
  test::TempFolder tmp;
  const std::string script = std::string(XELTO_SOURCE_DIR) + "/tests/board/pg_cluster.sh";
  const std::string dir = tmp.Path("pg");
  std::string names;
  for (size_t i = 0; i < std::size(kCases); ++i) names += " case" + std::to_string(i);
  // The script's output goes to a file named url and its errors to one named why, which are read
  // back below.
  const int status = std::system(("bash " + script + " start " + dir + " auto" + names + " >" +
                                  tmp.Path("url") + " 2>" + tmp.Path("why"))
                                     .c_str());
  // Stops the cluster on every way out, including the skip and the failed assertion below. It
  // stands after tmp so that it runs before the folder holding the cluster is removed.
  struct Stop {
    std::string command;
    ~Stop() { std::system(command.c_str()); }
  } stop{"bash " + script + " stop " + dir};
  // Exit status 77 skips the test with the script's own words as the reason; any other status but
  // 0 fails it.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << tmp.Read("why");
  ASSERT_EQ(status, 0) << tmp.Read("why");
  // postgresql://board@127.0.0.1:PORT/case0: the server, without the database.
  const std::string url = tmp.Read("url");
  // Keeps everything up to and including the last slash, which also drops a line end after the
  // database name.
  const std::string server = url.substr(0, url.rfind('/') + 1);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    DbPool pool(server + "case" + std::to_string(i), 4);
    Store store(pool);
    store.CreateSchema();
    store.CreateSchema();
    // A fatal assertion inside a case leaves only that case, so the loop goes on, and the trace
    // above names the row that failed.
    kCases[i].run(store);
  }
}

}  // namespace
}  // namespace xelto
