// The board's queries at scale: a database of 1,000,000 verified runs (half of them on one
// board, the rest over the other ranks), then the top 100 and the other reads the API makes, each
// timed over many calls through the board's own Store, on SQLite and on a PostgreSQL 15 cluster
// of its own. A benchmark, not a test: it prints medians with min and max.
//
//   board_top_bench [--runs 1000000] [--repeat 200] [--backend sqlite|postgresql|both]
//                   [--source DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/Store.h"

namespace {

using namespace xelto;
using Clock = std::chrono::steady_clock;

// Goes into each filled run and into each board key asked for below; the two must match for the
// queries to find the runs.
constexpr std::string_view kStage = "33cbf6a81e503962";
constexpr int64_t kPlayers = 20'000;

// The runs, made by the database itself: verified, one board (rank 3) holding every second one.
constexpr std::string_view kFillSqlite = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
INSERT INTO runs (id, player, submitted, day, status, replay, replay_bytes, digest, claim,
                  claimed_frames, rules, stage, rank, seed, board_day, score, cleared, frames,
                  final, played, finished)
SELECT printf('r%015d', i), 1 + abs(random()) % $2, i, '2026-12-18', 'verified', randomblob(200),
       2000, printf('d%d', i), printf('c%d', i), 5000, 1, $3,
       CASE WHEN i % 2 = 0 THEN 3 ELSE 1 + abs(random()) % 99 END, 0, '',
       abs(random()) % 1000000, 0, 5000, printf('%016x', i), '', i
  FROM n)";
// Takes its parameters in the same order as the SQLite text: runs, players, stage. Odd rows draw a
// rank from 1 to 99 and can hit 3 as well, so of 1,000,000 runs rank 3 gets the 500,000 even ones
// and about 5,050 more. Run 42 gets the id r000000000000042. The replay is 12 md5 texts of 32 hex
// digits, which decode to 192 bytes.
constexpr std::string_view kFillPostgres = R"(
INSERT INTO runs (id, player, submitted, day, status, replay, replay_bytes, digest, claim,
                  claimed_frames, rules, stage, rank, seed, board_day, score, cleared, frames,
                  final, played, finished)
SELECT 'r' || lpad(i::text, 15, '0'), 1 + floor(random() * $2)::bigint, i, '2026-12-18',
       'verified', decode(repeat(md5(i::text), 12), 'hex'), 2000, 'd' || i, 'c' || i, 5000, 1,
       $3, CASE WHEN i % 2 = 0 THEN 3 ELSE 1 + floor(random() * 99)::int END, 0, '',
       floor(random() * 1000000)::int, 0, 5000, lpad(to_hex(i), 16, '0'), '', i
  FROM generate_series(1, $1) AS i)";

struct Figure {
  double median, min, max;
};

// Needs a repeat of at least 1, as the median is read from the sorted list without a check for an
// empty one; main and Measure keep to that. For an even count it is the upper of the two middle
// values: index 100 of 200.
Figure Time(int repeat, const std::function<void()>& f) {
  std::vector<double> ms;
  for (int i = 0; i < repeat; ++i) {
    const auto t = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front(), ms.back()};
}

// Writes past the Store, straight to the tables, so it has to fill the boards table itself. The
// boards are summed from the runs and must come after them; all three inserts share one
// transaction.
void Fill(DbPool& pool, int64_t runs) {
  auto db = pool.Take();
  DbTransaction tx(*db, DbWrites::kRedoable);
  // The databases differ in how they count up rows: PostgreSQL has generate_series, while the
  // SQLite text uses a recursive query.
  const bool pg = db->Kind() == DbKind::kPostgres;
  db->Exec(
      pg ? "INSERT INTO players (name, token_hash, created) "
           "SELECT 'player' || i, 'x', 0 FROM generate_series(1, $1) AS i"
         : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) "
           "INSERT INTO players (name, token_hash, created) SELECT 'player' || i, 'x', 0 FROM n",
      {kPlayers});
  db->Exec(pg ? kFillPostgres : kFillSqlite, {runs, kPlayers, kStage});
  // Makes one row for each board that has runs, with its number of runs and best score. No columns
  // are named, so the values must stay in the order of the table's columns.
  db->Exec(
      "INSERT INTO boards SELECT rules, stage, rank, board_day, COUNT(*), MAX(score) "
      "FROM runs GROUP BY rules, stage, rank, board_day");
  tx.Commit();
}

void Report(const char* what, const Figure& f) {
  std::printf("  %-52s %8.3f ms median (%.3f - %.3f)\n", what, f.median, f.min, f.max);
}

void Measure(const std::string& label, DbPool& pool, int64_t runs, int repeat) {
  Store store(pool);
  store.CreateSchema();
  // The clock starts after the schema is made, so the printed time covers the filling and its
  // commit alone.
  const auto t = Clock::now();
  Fill(pool, runs);
  std::printf("%s: %lld runs (every second one on the board of rank 3) made in %.1f s\n",
              label.c_str(), static_cast<long long>(runs),
              std::chrono::duration<double>(Clock::now() - t).count());
  const BoardKey board{1, std::string(kStage), 3, ""};
  // The filled runs have ranks from 1 to 99, so 0 is free to ask for all of them together.
  const BoardKey all{1, std::string(kStage), 0, ""};
  const BoardKey small{1, std::string(kStage), 42, ""};
  // The unanalysed pass has to come first, since the statistics ANALYZE gathers stay in the
  // database.
  for (const bool analyzed : {false, true}) {
    if (analyzed) {
      // The connection is held in this block alone and is let go before the timed reads begin.
      auto db = pool.Take();
      db->Exec("ANALYZE");
    }
    std::printf(" %s\n",
                analyzed ? "after ANALYZE:" : "as filled (never analysed, as the board runs it):");
    // Keeps the result of the last timed call, whose first entry supplies the run id looked up
    // further down.
    std::vector<Entry> top;
    Report("top 100 of the board of rank 3 (/v1/top?rank=3&n=100)",
           Time(repeat, [&] { top = store.Top(board, 100, 0); }));
    Report("top 100 of every rank together (rank=all)",
           Time(repeat, [&] { store.Top(all, 100, 0); }));
    // The ranks are drawn at random, so the size of this board is looked up for the label: about
    // 5,050 of 1,000,000 runs.
    int64_t smallRuns = 0;
    for (const BoardSummary& b : store.Boards()) {
      if (b.key == small) smallRuns = b.entries;
    }
    Report(("top 100 of a board of " + std::to_string(smallRuns) + " runs (rank 42)").c_str(),
           Time(repeat, [&] { store.Top(small, 100, 0); }));
    // Timed a tenth as often, 20 calls for a repeat of 200. The lower limit matters for a repeat
    // under 10, where the division gives 0.
    Report("100 from place 10,001 (offset=10000)",
           Time(std::max(1, repeat / 10), [&] { store.Top(board, 100, 10'000); }));
    const std::string first = top.empty() ? "" : top.front().id;
    Report("a listed run with its place, first (/v1/runs/ID)",
           Time(repeat, [&] { store.Run(first); }));
    // Offsets count from 0, so 1000 is place 1,001. The id is fetched outside the timing.
    const std::string middle = store.Top(board, 1, 1000).front().id;
    Report("a run at place 1,001 with its place",
           Time(std::max(1, repeat / 10), [&] { store.Run(middle); }));
    Report("every board (/v1/boards)", Time(repeat, [&] { store.Boards(); }));
    // One of the names Fill made, player1 to player20000; with 1,000,000 runs a player has about
    // 50.
    Report("a player's best on each board (/v1/players/NAME)",
           Time(std::max(1, repeat / 10), [&] { store.Player("player77"); }));
    Report("the runs waiting (/v1/health)", Time(repeat, [&] { store.Pending(); }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int64_t runs = 1'000'000;
  int repeat = 200;
  std::string backend = "both";
  std::string source = XELTO_SOURCE_DIR;
  // Options are read as pairs of name and value. A last name without a value is ignored, and so is
  // a pair with an unknown name.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--runs") runs = std::atoll(v.c_str());
    if (k == "--repeat") repeat = std::max(1, std::atoi(v.c_str()));
    if (k == "--backend") backend = v;
    if (k == "--source") source = v;
  }
  char tmpl[] = "/tmp/xelto-board-top-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  int status = 0;
  try {
    // Each backend is left out only when the other is named, so any other word runs both.
    if (backend != "postgresql") {
      DbPool pool(dir + "/board.db", 2);
      Measure("SQLite " + dir + "/board.db", pool, runs, repeat);
    }
    if (backend != "sqlite") {
      const std::string script = source + "/tests/board/pg_cluster.sh";
      const std::string pg = dir + "/pg";
      // The script's standard output goes to a file, and its first line is then used as the
      // database address.
      const int rc =
          std::system(("bash " + script + " start " + pg + " auto board >" + dir + "/url").c_str());
      if (rc != 0) {
        // A cluster that does not start leaves the exit status at 0, so the SQLite figures still
        // count as a good run.
        std::printf("PostgreSQL: not measured (the cluster did not start; package postgresql)\n");
      } else {
        {
          // This inner block ends the pool, and with it the Store's use of the database, before
          // the cluster is stopped.
          std::ifstream in(dir + "/url");
          std::string url;
          std::getline(in, url);
          DbPool pool(url, 2);
          Measure("PostgreSQL 15", pool, runs, repeat);
        }
        std::system(("bash " + script + " stop " + pg).c_str());
      }
    }
  } catch (const DbError& e) {
    std::fprintf(stderr, "board_top_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  // The form with an error code does not throw, so leftovers that cannot be removed do not change
  // the exit status.
  std::filesystem::remove_all(dir, ec);
  return status;
}
