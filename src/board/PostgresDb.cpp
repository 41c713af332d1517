// PostgreSQL: the board at scale, any number of API and worker processes on one database.
// Statements are prepared once per connection; parameters go as text, blobs as bytes.
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/Db.h"

namespace xelto {

namespace {

// Rows looks for this column type, because its values arrive escaped and have to be decoded.
constexpr Oid kByteaOid = 17;

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Sorts by the five-character SQLSTATE, sometimes by its leading characters alone: 53100 and 53200
// both become kFull. A null state, as when the server never answered, falls through to kOther,
// which Check may still turn into kGone.
DbError::Kind KindOf(const char* state) {
  const std::string s = state ? state : "";
  if (s == "23505") return DbError::Kind::kConflict;              // unique_violation
  if (s.starts_with("53")) return DbError::Kind::kFull;           // disk full, out of memory
  if (s == "40001" || s == "40P01") return DbError::Kind::kBusy;  // serialization, deadlock
  if (s.starts_with("08") || s.starts_with("57P")) return DbError::Kind::kGone;  // connection
  return DbError::Kind::kOther;
}

// Owns one libpq connection together with the names of the statements prepared on it. Those names
// exist only within this server session, so the map lives and dies with the connection.
class PostgresConnection final : public DbConnection {
 public:
  explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied before PQfinish, which frees the memory it points to. The connection
      // is closed here because a destructor does not run for an object whose constructor throws.
      const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError(DbError::Kind::kGone, "postgresql: " + Line(why));
    }
    // The board's notices (a table that is there already) are not the server's log.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }

  ~PostgresConnection() override { PQfinish(conn_); }

  DbKind Kind() const override { return DbKind::kPostgres; }
  // Either sign is enough: a failure Check has recorded, or libpq's own view of the link.
  // DbPool::Give reads this to decide whether to keep the connection.
  bool Broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

  // Builds the parallel arrays libpq expects, one entry per parameter. For 7, "ab", a 3-byte blob
  // and null, the formats are 0, 0, 1, 0 and the lengths 0, 0, 3, 0; libpq ignores the length of a
  // text value.
  DbResult Exec(std::string_view sql, std::initializer_list<DbParam> params) override {
    const std::string& name = Prepare(sql, static_cast<int>(params.size()));
    std::vector<std::string> text;
    // The reserve is needed for correctness: values keeps pointers into these strings, and a
    // reallocation would move short ones, whose characters can lie inside the string object.
    text.reserve(params.size());
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const DbParam& p : params) {
      if (const auto* i = std::get_if<int64_t>(&p)) {
        text.push_back(std::to_string(*i));
        values.push_back(text.back().c_str());
        lengths.push_back(0);
        formats.push_back(0);
      } else if (const auto* s = std::get_if<std::string_view>(&p)) {
        text.emplace_back(*s);
        values.push_back(text.back().c_str());
        lengths.push_back(0);
        formats.push_back(0);
      } else if (const auto* b = std::get_if<DbBlob>(&p)) {
        // The blob is not copied, so the caller's bytes must stay alive until the statement has
        // run.
        values.push_back(b->bytes.data());
        lengths.push_back(static_cast<int>(b->bytes.size()));
        formats.push_back(1);
      } else {
        values.push_back(nullptr);
        lengths.push_back(0);
        formats.push_back(0);
      }
    }
    // The final 0 asks for results as text, the form in which DbResult keeps its cells.
    PgResult res(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                                lengths.data(), formats.data(), 0),
                 &PQclear);
    Check(res.get());
    return Rows(res.get());
  }

  void Script(std::string_view sql) override {
    // PQexec takes several statements in one string, which prepared statements do not allow. The
    // copy supplies the terminating null that a string_view may lack.
    PgResult res(PQexec(conn_, std::string(sql).c_str()), &PQclear);
    Check(res.get());
  }

 private:
  // Server messages can span lines. "ERROR: x\nDETAIL: y\n" becomes "ERROR: x DETAIL: y", which
  // fits the log's one line per event.
  static std::string Line(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s) {
      if (c == '\n') c = ' ';
    }
    return s;
  }

  void Check(PGresult* res) {
    // libpq returns a null result when it could not send the command or ran out of memory; that
    // counts as fatal, and the message then comes from the connection.
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const std::string why = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
    DbError::Kind kind = KindOf(state);
    // A lost link outweighs whatever state the statement reported.
    if (PQstatus(conn_) != CONNECTION_OK) kind = DbError::Kind::kGone;
    // A conflict leaves the transaction to be rolled back by its owner; anything else and the
    // connection is not trusted again.
    if (kind != DbError::Kind::kConflict && kind != DbError::Kind::kBusy) broken_ = true;
    throw DbError(kind, "postgresql: " + Line(why));
  }

  // Prepares a text on first use and afterwards finds it by its exact characters, so SQL with
  // values written into it would add an entry for each variant. Names count up as s0, s1, s2; a
  // failed prepare throws before the map grows, so its number is used again.
  const std::string& Prepare(std::string_view sql, int params) {
    const std::string key(sql);
    if (auto it = names_.find(key); it != names_.end()) return it->second;
    const std::string name = "s" + std::to_string(names_.size());
    PgResult res(PQprepare(conn_, name.c_str(), key.c_str(), params, nullptr), &PQclear);
    Check(res.get());
    return names_.emplace(key, name).first->second;
  }

  // A statement that returns no rows, such as BEGIN, has zero columns and gives an empty result.
  static DbResult Rows(PGresult* res) {
    const int rows = PQntuples(res), columns = PQnfields(res);
    DbResult result(static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        // Asked first because PQgetvalue returns an empty string for a null, which would make the
        // two look alike.
        if (PQgetisnull(res, r, c)) {
          result.Add(std::nullopt);
          continue;
        }
        const char* v = PQgetvalue(res, r, c);
        if (PQftype(res, c) != kByteaOid) {
          result.Add(std::string(v, static_cast<size_t>(PQgetlength(res, r, c))));
          continue;
        }
        size_t size = 0;
        // libpq allocates the decoded bytes, so they are copied into the cell and released with
        // PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
        if (!bytes) throw DbError(DbError::Kind::kOther, "postgresql: out of memory");
        result.Add(std::string(reinterpret_cast<const char*>(bytes), size));
        PQfreemem(bytes);
      }
    }
    return result;
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> names_;
  // Never reset: once set, the connection stays unusable for good.
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<DbConnection> OpenPostgres(const std::string& url) {
  return std::make_unique<PostgresConnection>(url);
}

}  // namespace xelto
