// SQLite: the board's own file on this machine. WAL, so that readers never wait for the writer;
// synchronous=FULL, so that a committed run is on the disk before the answer goes out.
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "board/Db.h"

namespace xelto {

namespace {

DbError::Kind KindOf(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL: return DbError::Kind::kFull;
    case SQLITE_CONSTRAINT: return DbError::Kind::kConflict;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbError::Kind::kBusy;
    default: return DbError::Kind::kOther;
  }
}

class SqliteConnection final : public DbConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError(KindOf(rc), path + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Writers take turns; one waits for the other rather than failing at once.
    sqlite3_busy_timeout(db_, 10'000);
    Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }

  ~SqliteConnection() override {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  DbKind Kind() const override { return DbKind::kSqlite; }
  bool Broken() const override { return broken_; }
  std::mutex* WriterTurn() override {
    static std::mutex turn;  // a process has one database
    return &turn;
  }

  DbResult Exec(std::string_view sql, std::initializer_list<DbParam> params) override {
    sqlite3_stmt* stmt = Prepare(sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int n = 1;
    for (const DbParam& p : params) Bind(stmt, n++, p);
    const int columns = sqlite3_column_count(stmt);
    DbResult result(static_cast<size_t>(columns));
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        Fail(rc, why);
      }
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          result.Add(std::nullopt);
          continue;
        }
        const void* bytes = sqlite3_column_blob(stmt, c);
        const int size = sqlite3_column_bytes(stmt, c);
        result.Add(std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)));
      }
    }
    sqlite3_reset(stmt);
    return result;
  }

  void Script(std::string_view sql) override {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      const std::string why = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      Fail(rc, why);
    }
  }

 private:
  [[noreturn]] void Fail(int rc, const std::string& why) {
    // A failed statement inside a transaction may have ended it: the connection is not trusted
    // again unless SQLite says it is back in autocommit with nothing pending.
    if ((rc & 0xff) != SQLITE_CONSTRAINT && (rc & 0xff) != SQLITE_BUSY) broken_ = true;
    throw DbError(KindOf(rc), "sqlite: " + why);
  }

  sqlite3_stmt* Prepare(std::string_view sql) {
    const std::string key(sql);
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(rc, sqlite3_errmsg(db_));
    statements_.emplace(key, stmt);
    return stmt;
  }

  // Parameters are named $1, $2... in the statement's text: bound by those names.
  void Bind(sqlite3_stmt* stmt, int n, const DbParam& p) {
    const std::string name = "$" + std::to_string(n);
    const int at = sqlite3_bind_parameter_index(stmt, name.c_str());
    if (at == 0) return;  // a parameter the statement does not use
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<int64_t>(&p)) {
      rc = sqlite3_bind_int64(stmt, at, *i);
    } else if (const auto* s = std::get_if<std::string_view>(&p)) {
      rc = sqlite3_bind_text64(stmt, at, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* b = std::get_if<DbBlob>(&p)) {
      rc = sqlite3_bind_blob64(stmt, at, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(stmt, at);
    }
    if (rc != SQLITE_OK) Fail(rc, sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<DbConnection> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace xelto
