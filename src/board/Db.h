// The database under the board: one small interface over SQLite (the default, a file on this
// machine) and PostgreSQL (at scale), so that the board's queries are written once. Every value
// reaches the database as a bound parameter, never inside the text of a statement.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xelto {

enum class DbKind { kSqlite, kPostgres };

// A parameter that is a blob of bytes (a compressed replay), not text.
struct DbBlob {
  std::string_view bytes;
};
using DbParam = std::variant<std::nullptr_t, int64_t, std::string_view, DbBlob>;

// What went wrong, as far as the board cares: a full disk is a 503, a conflict a second copy.
class DbError : public std::runtime_error {
 public:
  enum class Kind {
    kFull,      // no room on the disk (or in the database's own limits)
    kConflict,  // a unique key already there
    kBusy,      // locked by another writer past the wait, or a deadlock
    kGone,      // the connection is lost
    kOther,
  };
  DbError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The rows a statement returned, every cell as text (blobs as their bytes) or null.
class DbResult {
 public:
  DbResult() = default;
  explicit DbResult(size_t columns) : columns_(columns) {}
  size_t Rows() const { return columns_ ? cells_.size() / columns_ : 0; }
  bool Empty() const { return Rows() == 0; }
  bool Null(size_t row, size_t col) const { return !cells_[row * columns_ + col]; }
  // A null cell reads as 0 or "".
  int64_t Int(size_t row, size_t col) const;
  const std::string& Text(size_t row, size_t col) const;
  void Add(std::optional<std::string> cell) { cells_.push_back(std::move(cell)); }

 private:
  size_t columns_ = 0;
  std::vector<std::optional<std::string>> cells_;
};

// One connection, used by one thread at a time. Statements are written with $1, $2... for their
// parameters in both dialects, and are prepared once per connection.
class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual DbKind Kind() const = 0;
  // Throws DbError.
  virtual DbResult Exec(std::string_view sql, std::initializer_list<DbParam> params = {}) = 0;
  // Several statements without parameters (the schema).
  virtual void Script(std::string_view sql) = 0;
  // The connection cannot be used again (lost, or left inside a failed transaction).
  virtual bool Broken() const = 0;
  // The turn the writers of this process take (SQLite's), or null.
  virtual std::mutex* WriterTurn() { return nullptr; }
};

// `path` a SQLite file (made when missing, in WAL mode, every commit synced).
std::unique_ptr<DbConnection> OpenSqlite(const std::string& path);
// `url` postgresql://... or a libpq connection string.
std::unique_ptr<DbConnection> OpenPostgres(const std::string& url);
// By the form of `where`: a postgresql:// or postgres:// address, else a SQLite file.
bool IsPostgresAddress(std::string_view where);

// What a transaction does: reads, writes what may be done again after a crash (a worker's
// claim or result: the run is re-played once more), or writes what the board has promised (an
// accepted run: its 202 goes out once the commit is on the disk).
enum class DbWrites { kNone, kRedoable, kDurable };

// A transaction: rolled back unless committed. A writing one takes SQLite's write lock at once,
// so that two writers never both read and then find they cannot write; the writers of one
// process take turns before that, on a mutex that wakes the next at once (SQLite's own wait
// sleeps up to 100 ms at a time). Only a durable one waits for the disk: SQLite's
// synchronous=FULL, PostgreSQL's synchronous_commit; a redoable one is as safe against a killed
// process and may be lost only with the machine's power.
class DbTransaction {
 public:
  DbTransaction(DbConnection& db, DbWrites writes);
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;
  void Commit();

 private:
  DbConnection& db_;
  std::unique_lock<std::mutex> turn_;
  bool open_ = true;
};

// Connections shared by the threads of a process: each takes one, uses it and gives it back; a
// broken one is closed instead of given back.
class DbPool {
 public:
  using Opener = std::function<std::unique_ptr<DbConnection>()>;
  DbPool(std::string where, size_t max);
  DbKind Kind() const { return kind_; }
  const std::string& Where() const { return where_; }

  class Lease {
   public:
    Lease(DbPool& pool, std::unique_ptr<DbConnection> c) : pool_(&pool), c_(std::move(c)) {}
    Lease(Lease&& o) noexcept = default;
    ~Lease();
    DbConnection& operator*() const { return *c_; }
    DbConnection* operator->() const { return c_.get(); }

   private:
    DbPool* pool_;
    std::unique_ptr<DbConnection> c_;
  };
  // Waits while `max` connections are out; throws DbError when none can be opened.
  Lease Take();

 private:
  void Give(std::unique_ptr<DbConnection> c);

  std::string where_;
  DbKind kind_;
  size_t max_;
  size_t out_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<DbConnection>> idle_;
};

}  // namespace xelto
