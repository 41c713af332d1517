/*
 * Reads result cells, brackets statements in a transaction and lends out a bounded number of
 * connections. A Lease returns its connection through Give when it is destroyed, so it has to
 * outlive any DbTransaction made on it, whose destructor may still send a ROLLBACK.
 */
#include "board/Db.h"

#include <chrono>

#include "lib/StrToInt.h"

namespace xelto {

namespace {

// Text returns a reference, so a null cell needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

int64_t DbResult::Int(size_t row, size_t col) const {
  const auto& cell = cells_[row * columns_ + col];
  int64_t v = 0;
  if (cell && !ParseWhole(*cell, v)) {
    // PostgreSQL writes a boolean as t or f.
    v = *cell == "t" ? 1 : 0;
  }
  return v;
}

const std::string& DbResult::Text(size_t row, size_t col) const {
  const auto& cell = cells_[row * columns_ + col];
  return cell ? *cell : kEmpty;
}

bool IsPostgresAddress(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

DbTransaction::DbTransaction(DbConnection& db, DbWrites writes) : db_(db) {
  if (writes == DbWrites::kNone) {
    db_.Exec("BEGIN");
    return;
  }
  // The turn is held until the transaction object is destroyed, not merely until Commit.
  if (std::mutex* turn = db_.WriterTurn()) turn_ = std::unique_lock(*turn);
  const bool durable = writes == DbWrites::kDurable;
  if (db_.Kind() == DbKind::kSqlite) {
    // SQLite does not let this setting change inside a transaction, so it precedes BEGIN. It stays
    // with the connection, hence each writer sets it anew.
    db_.Exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    db_.Exec("BEGIN IMMEDIATE");
  } else {
    db_.Exec("BEGIN");
    // SET LOCAL lasts only for the current transaction, so it has to follow BEGIN.
    if (!durable) db_.Exec("SET LOCAL synchronous_commit = off");
  }
}

DbTransaction::~DbTransaction() {
  if (!open_) return;
  try {
    db_.Exec("ROLLBACK");
  } catch (const DbError&) {
    // The connection is marked broken by then and is not used again.
  }
}

void DbTransaction::Commit() {
  db_.Exec("COMMIT");
  open_ = false;
}

DbPool::DbPool(std::string where, size_t max)
    : where_(std::move(where)),
      kind_(IsPostgresAddress(where_) ? DbKind::kPostgres : DbKind::kSqlite),
      max_(max < 1 ? 1 : max) {}

DbPool::Lease DbPool::Take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || out_ < max_; });
  ++out_;
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
  }
  // Opening may be slow and runs unlocked; out_ already counts this connection, so the limit holds
  // meanwhile.
  lock.unlock();
  try {
    auto c = kind_ == DbKind::kPostgres ? OpenPostgres(where_) : OpenSqlite(where_);
    return Lease(*this, std::move(c));
  } catch (...) {
    lock.lock();
    --out_;
    freed_.notify_one();
    throw;
  }
}

void DbPool::Give(std::unique_ptr<DbConnection> c) {
  std::lock_guard lock(mutex_);
  // A broken connection also frees its place, letting a waiter open a new one.
  --out_;
  if (c && !c->Broken()) idle_.push_back(std::move(c));
  freed_.notify_one();
}

DbPool::Lease::~Lease() {
  if (pool_ && c_) pool_->Give(std::move(c_));
}

}  // namespace xelto
