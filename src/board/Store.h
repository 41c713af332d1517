// What the board keeps, and every query it makes of it: the players, the runs and their queue,
// the boards, the frames each address had re-played today. One schema on both databases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Db.h"

namespace xelto {

// A board: the rules and the stage the games were played by, the rank, and the day of a daily
// game ("" for the game's own seed). Rank 0 asks for every rank together.
struct BoardKey {
  int32_t rules = 0;
  std::string stage;  // the stage's fingerprint, 16 hex digits
  int32_t rank = 0;
  std::string day;
  bool operator==(const BoardKey&) const = default;
};

// A replay that arrived, checked as far as its header, ready to be kept.
struct Submission {
  std::string id;            // the new run's id, if it is kept
  std::string player;        // the name, already checked
  std::string tokenHash;     // the hash of the token sent ("" when none)
  std::string newTokenHash;  // the hash of the token to issue when the name is new
  std::string replay;        // the replay, compressed
  int64_t replayBytes = 0;   // its size decoded
  std::string digest;        // the hash of its decoded bytes: the same file sent again
  std::string claim;         // the game its header claims: rules, stage, rank, seed, final
  int64_t frames = 0;        // the frames it claims, charged to the address
  std::string address;       // the sender's address, keyed and hashed
  int64_t nowMs = 0;         // the server's clock
  std::string day;           // the server's date (UTC)
  int64_t framesPerDay = 0;  // what one address may have re-played in a day
};

struct SubmitAnswer {
  enum class Kind {
    kQueued,       // kept, to be re-played
    kCopy,         // the same game is here already: `id` is that run's
    kForbidden,    // the name is taken and the token is not its own
    kRateLimited,  // the address has had its frames for the day
  };
  Kind kind = Kind::kQueued;
  std::string id;
  std::string status;      // the run's status (a copy's may be any)
  bool newPlayer = false;  // the token was issued now
  int64_t framesToday = 0;
};

// A run taken from the queue by a worker, held until `lease` ends.
struct Job {
  int64_t seq = 0;
  std::string id;
  std::string replay;  // compressed
  int64_t submittedMs = 0;
  std::string day;  // the server's date when it arrived
  int64_t attempts = 0;
  std::string token;  // the lease's own: a result is written only while it holds
};

// What a worker found.
struct RunResult {
  bool verified = false;
  std::string reason;  // why it was refused
  BoardKey board;      // the board it goes on (valid when verified; else what is known)
  uint32_t seed = 0;
  int32_t score = 0;
  bool cleared = false;
  int64_t frames = 0;
  std::string final;   // 16 hex digits
  std::string played;  // the header's date
};

struct RunView {
  int64_t seq = 0;
  std::string id, status, player, reason, duplicateOf;
  bool hasResult = false;  // re-played (verified, or refused after a re-play)
  BoardKey board;
  uint32_t seed = 0;
  int32_t score = 0;
  bool cleared = false;
  int64_t frames = 0;
  std::string final, played;
  int64_t submittedMs = 0, finishedMs = 0;
  int64_t place = 0;  // on its board, verified runs only
};

struct Entry {
  int64_t place = 0;
  std::string id, player;
  int32_t score = 0, rank = 0;
  int64_t submittedMs = 0, frames = 0;
  bool cleared = false;
  std::string day;
};

struct BoardSummary {
  BoardKey key;
  int64_t entries = 0;
  int32_t best = 0;
};

struct PlayerView {
  std::string name;
  int64_t createdMs = 0;
  std::vector<std::pair<BoardKey, Entry>> best;  // the player's best run on each board
};

class Store {
 public:
  // A run is taken from a worker that went silent after this many tries: refused then.
  static constexpr int64_t kMaxAttempts = 10;

  explicit Store(DbPool& pool) : pool_(pool) {}
  DbKind Kind() const { return pool_.Kind(); }

  // Makes the tables and indexes where they are missing (any number of processes at once).
  void CreateSchema();
  // The schema's statements for this kind of database, as made (the closing note shows them).
  static std::string SchemaSql(DbKind kind);

  // Everything in one transaction, committed (and so on the disk) before it returns.
  SubmitAnswer Submit(const Submission& s);
  std::optional<Job> Claim(int64_t nowMs, int64_t leaseMs, std::string_view token);
  // Holds on to the run of the lease `token` until `untilMs` (its worker is still at it); false
  // when the lease was lost. The runs of a process that died go to others once theirs passed.
  bool Renew(std::string_view token, int64_t untilMs);
  // False when the lease was lost meanwhile (another worker has the run).
  bool Finish(const Job& job, const RunResult& result, int64_t nowMs);
  // The runs that were being re-played when the server stopped go back to the queue.
  int64_t RequeueAll();

  std::optional<RunView> Run(std::string_view id);
  // Best first; of equal scores the run that came first. An entry's place is its position so.
  std::vector<Entry> Top(const BoardKey& board, int64_t n, int64_t offset);
  // A verified run's replay, compressed.
  std::optional<std::string> Replay(std::string_view id);
  std::vector<BoardSummary> Boards();
  std::optional<PlayerView> Player(std::string_view name);
  // The runs waiting for a worker or being re-played.
  int64_t Pending();
  // The server's secret for the daily seeds: made once, then the same for every process.
  std::string ServerKey(std::string_view fresh);
  // Forgets the frame counts of the days before `day`.
  void ForgetRatesBefore(std::string_view day);

 private:
  int64_t PlaceOf(DbConnection& db, const BoardKey& board, int32_t score, int64_t seq);
  bool WriteVerified(const Job& job, const RunResult& result, int64_t nowMs);
  bool WriteRefused(const Job& job, const RunResult& result, int64_t nowMs,
                    std::string_view duplicateOf);

  DbPool& pool_;
};

}  // namespace xelto
