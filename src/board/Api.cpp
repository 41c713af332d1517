/*
 * Answers the score board's HTTP requests: replays come in by POST, and runs, boards, players and
 * the daily game go out as JSON, with one HTML page for people. Install ties each path to a
 * method. The methods check the request, ask the store and fill in the response, and those that
 * use the store run inside Guarded, which turns a database error into a 503. A replay sent in is
 * only checked, packed and handed to the store here; its sender gets a run id at once and asks for
 * the outcome later under that id. The board's settings, its clock and its key are shared by all
 * of them, the key fixing each day's game.
 */
#include "board/Api.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "board/BoardsPage.h"
#include "board/Log.h"
#include "board/ReplayCodec.h"
#include "board/Secrets.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// Also the step of the HTML page's previous and next links, so changing it moves both.
constexpr int64_t kMaxTop = 100;
// Paging reads the entries before the page: 10,000 deep (100 pages) costs some 20 ms.
constexpr int64_t kMaxOffset = 10'000;

// Compact JSON. Bytes that are not valid UTF-8 are replaced instead of making dump throw, which
// matters because error texts repeat parts of the request.
void Send(Response& res, int status, const json& j) {
  res.status = status;
  res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Fail(Response& res, int status, const std::string& why) {
  Send(res, status, {{"error", why}});
}

// A database that is away answers 503 for the request: nothing half written, try again later.
template <class Handler>
httplib::Server::Handler Guarded(Handler h) {
  // Only a DbError is caught. Anything else thrown by the handler goes on to the server's
  // exception handler and becomes a 500.
  return [h](const Request& req, Response& res) {
    try {
      h(req, res);
    } catch (const DbError& e) {
      BoardLog("%s %s: %s", req.method.c_str(), req.path.c_str(), e.what());
      res.set_header("Retry-After", "60");
      Fail(res, 503,
           e.kind() == DbError::Kind::kFull
               ? "the board's disk is full: nothing of this request was kept; try again later"
               : "the board's database is not answering: nothing of this request was kept; try "
                 "again later");
    }
  };
}

// A missing parameter gives `fallback`, which is not held to lo..hi; one that is there but
// malformed or out of range gives nullopt, for the caller to answer with 400. With fallback 10 and
// range 1 to 100, no `n` gives 10, "25" gives 25 and "101" gives nullopt.
std::optional<int64_t> Number(const Request& req, const char* name, int64_t fallback, int64_t lo,
                              int64_t hi) {
  if (!req.has_param(name)) return fallback;
  int64_t v = 0;
  if (!ParseWhole(req.get_param_value(name), v) || v < lo || v > hi) return std::nullopt;
  return v;
}

// Lower-case digits only: a fingerprint with A to F is refused, not converted.
bool IsHex16(std::string_view s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

json EntryJson(const Entry& e) {
  return {{"id", e.id},         {"player", e.player},   {"score", e.score},
          {"rank", e.rank},     {"place", e.place},     {"date", TimeOf(e.submittedMs)},
          {"frames", e.frames}, {"cleared", e.cleared}, {"replay", "/v1/runs/" + e.id + "/replay"}};
}

// `day` is null for a board that belongs to no day, so that clients find the key in either case.
json BoardJson(const BoardKey& b) {
  json j = {{"rules", b.rules}, {"stage", b.stage}, {"rank", b.rank}};
  j["day"] = b.day.empty() ? json(nullptr) : json(b.day);
  return j;
}

}  // namespace

BoardApi::BoardApi(Store& store, const BoardClock& clock, ApiSettings settings,
                   std::function<void()> arrived)
    : store_(store), clock_(clock), s_(std::move(settings)), arrived_(std::move(arrived)) {}

// The handlers keep `this`, so the BoardApi must live as long as the server may call them.
void BoardApi::Install(httplib::Server& server) {
  // Any web page may read the answers. Location and Retry-After have to be named, because browsers
  // hide them from a page's script otherwise.
  server.set_default_headers({{"Access-Control-Allow-Origin", "*"},
                              {"Access-Control-Expose-Headers", "Location, Retry-After"},
                              {"X-Content-Type-Options", "nosniff"}});
  // Before a body is read: only bodies the board decodes itself, with its own bound (the
  // library would inflate gzip without one).
  server.set_pre_routing_handler([](const Request& req, Response& res) {
    const std::string enc = req.get_header_value("Content-Encoding");
    if (!enc.empty() && enc != "identity" && enc != "zstd") {
      Fail(res, 415,
           "Content-Encoding " + enc + ": the board takes zstd, or the bytes as they are");
      // Handled ends the request here, with the 415 as its answer; Unhandled lets it go on to its
      // route.
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Runs for every error status, also those the board's own handlers set through Fail. Without the
  // test for a body, their precise reasons would be overwritten by the general texts below.
  server.set_error_handler([](const Request&, Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 404: Fail(res, 404, "no such thing here"); break;
      case 413: Fail(res, 413, "the request is larger than the board takes"); break;
      case 400: Fail(res, 400, "not a request the board understands"); break;
      default: Fail(res, res.status, "the request failed"); break;
    }
  });
  server.set_exception_handler([](const Request& req, Response& res, const std::exception_ptr& e) {
    std::string what = "unknown";
    try {
      // Rethrowing is the way to get at the text inside an exception_ptr. That text goes to the
      // log only; the client gets a general sentence.
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {
    }
    BoardLog("%s %s: %s", req.method.c_str(), req.path.c_str(), what.c_str());
    Fail(res, 500, "the board failed on this request");
  });
  // Browsers send this request ahead of a POST from another site that carries headers such as
  // Authorization or X-Xelto-Player. A request header new to the API has to be added to this list,
  // or such pages cannot send it. They may remember the answer for 86,400 seconds, one day.
  server.Options(".*", [](const Request&, Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers",
                   "Content-Type, Content-Encoding, Authorization, X-Xelto-Player");
    res.set_header("Access-Control-Max-Age", "86400");
  });
  // Makes a server handler of a method, with Guarded around it, so that no GET method needs to
  // catch DbError itself.
  auto bind = [this](void (BoardApi::*h)(const Request&, Response&)) {
    return Guarded([this, h](const Request& req, Response& res) { (this->*h)(req, res); });
  };
  // The body through a reader of its own: read into memory only up to the limit, whatever its
  // Content-Type (the library would hold a form's body to 8 KB).
  server.Post(
      "/v1/runs", [this](const Request& req, Response& res, const httplib::ContentReader& reader) {
        std::string body;
        bool tooLarge = false;
        const bool whole = reader([&](const char* data, size_t n) {
          // Tested before the append, so `body` never grows past maxBody. Returning false stops
          // the reading.
          if (body.size() + n > static_cast<size_t>(s_.maxBody)) {
            tooLarge = true;
            return false;
          }
          body.append(data, n);
          return true;
        });
        // The library says 413 itself for a Content-Length over the limit.
        if (tooLarge || res.status == 413) {
          return Fail(res, 413, "the body is larger than " + std::to_string(s_.maxBody) + " bytes");
        }
        if (!whole) return Fail(res, 400, "the body could not be read whole");
        // Guarded's handler is called on the spot, so the reference to the local `body` stays
        // good.
        Guarded([this, &body](const Request& r, Response& a) { Submit(r, body, a); })(req, res);
      });
  // The pattern is the check of the id: a path with any other id matches no route and ends as a
  // 404 in the error handler.
  server.Get("/v1/runs/([a-z2-7]{16})", bind(&BoardApi::RunStatus));
  server.Get("/v1/runs/([a-z2-7]{16})/replay", bind(&BoardApi::RunReplay));
  server.Get("/v1/top", bind(&BoardApi::Top));
  server.Get("/v1/boards", bind(&BoardApi::Boards));
  server.Get("/v1/players/([^/]+)", bind(&BoardApi::Player));
  server.Get("/v1/daily", bind(&BoardApi::Daily));
  server.Get("/v1/health", bind(&BoardApi::Health));
  server.Get("/", bind(&BoardApi::Page));
  server.Get("/favicon.ico", [](const Request&, Response& res) { res.status = 204; });
  // A wrong folder is only logged; the API goes on without the /play pages.
  if (!s_.site.empty() && !server.set_mount_point("/play", s_.site)) {
    BoardLog("--site %s: not a folder; the browser build is not served", s_.site.c_str());
  }
}

// The address that the daily allowance of frames is counted by. Without trustProxy the header is
// ignored, since any client can write one. With it, "A, B" gives "B", and a header with nothing
// after its last comma falls back to the connection's own address.
std::string BoardApi::ClientAddress(const Request& req) const {
  if (s_.trustProxy && req.has_header("X-Forwarded-For")) {
    // The proxy appends the address it saw last: that one it vouches for.
    const std::string f = req.get_header_value("X-Forwarded-For");
    const size_t comma = f.rfind(',');
    std::string last = comma == std::string::npos ? f : f.substr(comma + 1);
    last.erase(0, last.find_first_not_of(' '));
    if (!last.empty()) return last;
  }
  return req.remote_addr;
}

// Runs from the cheap checks to the dear ones: name, token, decoding, claims, and only then
// hashing, packing and the store. Each failure answers and returns, so nothing reaches the store
// before all of them have passed.
void BoardApi::Submit(const Request& req, const std::string& body, Response& res) {
  const std::string name = req.get_header_value("X-Xelto-Player");
  if (!ValidPlayerName(name)) {
    return Fail(res, 400,
                "X-Xelto-Player: a name of 1 to 24 letters, digits, '_', '-' or '.', beginning "
                "with a letter or a digit");
  }
  std::string token;
  const std::string auth = req.get_header_value("Authorization");
  // Only this spelling of the scheme is taken, and its 7 characters are cut off. Any other
  // Authorization header counts as no token.
  if (auth.starts_with("Bearer ")) token = auth.substr(7);
  std::string decoded;
  if (req.get_header_value("Content-Encoding") == "zstd") {
    std::string why;
    bool tooLarge = false;
    // The limit holds for the unpacked size as well, since a small body can unpack to a very large
    // one. `tooLarge` tells that case (413) from damaged data (400).
    auto d = ZstdDecode(body, static_cast<size_t>(s_.maxBody), &why, &tooLarge);
    if (!d) return Fail(res, tooLarge ? 413 : 400, "the body: " + why);
    decoded = std::move(*d);
  } else {
    decoded = body;
  }
  if (static_cast<int64_t>(decoded.size()) > s_.maxBody) {
    return Fail(res, 413, "the replay is larger than " + std::to_string(s_.maxBody) + " bytes");
  }
  ReplayClaims claims;
  std::string why;
  if (!ReadClaims(decoded, claims, &why)) return Fail(res, 400, why);
  // Never re-played: what it claims is over what the board re-plays.
  if (claims.frames > s_.maxFrames) {
    return Fail(res, 413,
                "frames: the replay claims " + std::to_string(claims.frames) +
                    ", over the board's limit of " + std::to_string(s_.maxFrames));
  }

  // Read once, so that the submission's time, its day and the wait in a 429 agree even when
  // midnight passes during the request.
  const int64_t now = clock_.NowMs();
  Submission s;
  s.id = RandomRunId();
  s.player = name;
  s.tokenHash = token.empty() ? "" : HashHex(token);
  // Made for every submission, before it is known whether the name is new. The store gets only the
  // hash; the token itself leaves in this one answer, and only when the store reports a new
  // player.
  const std::string newToken = NewToken();
  s.newTokenHash = HashHex(newToken);
  // Packed anew from the decoded text, so the kept form is zstd however the body came. The digest
  // is taken over the decoded text too, so the same replay sent plain or packed has the same
  // digest.
  s.replay = ZstdEncode(decoded);
  s.replayBytes = static_cast<int64_t>(decoded.size());
  s.digest = HashHex(decoded);
  s.claim = claims.Key();
  s.frames = claims.frames;
  // The store gets a hash made with the board's key, not the address. Another key gives the same
  // client another hash.
  s.address = HashHex(ClientAddress(req), s_.key, 16);
  s.nowMs = now;
  s.day = DateOf(BoardClock::Day(now));
  s.framesPerDay = s_.framesPerDay;
  // The store decides whether the name, the token and the day's frames allow the run; the switch
  // only puts its answer into HTTP.
  const SubmitAnswer a = store_.Submit(s);
  switch (a.kind) {
    case SubmitAnswer::Kind::kForbidden:
      return Fail(res, 403,
                  "the name " + name +
                      " is taken: send the token it was given (Authorization: Bearer TOKEN)");
    case SubmitAnswer::Kind::kRateLimited: {
      const int64_t tomorrow = (BoardClock::Day(now) + 1) * 86'400'000;
      // Rounded up to whole seconds, so a client that waits as told does not come back before
      // midnight: 1,001 ms left gives 2, and 1 ms gives 1, never 0.
      const int64_t wait = (tomorrow - now + 999) / 1000;
      res.set_header("Retry-After", std::to_string(wait));
      Send(res, 429,
           {{"error", "this address has had " + std::to_string(s_.framesPerDay) +
                          " frames re-played today (UTC); this replay would make it " +
                          std::to_string(a.framesToday)},
            {"retry_after", wait}});
      return;
    }
    case SubmitAnswer::Kind::kQueued:
    case SubmitAnswer::Kind::kCopy: break;
  }
  json j = {{"id", a.id}, {"status", a.status}};
  if (a.kind == SubmitAnswer::Kind::kCopy) j["copy"] = true;
  if (a.newPlayer) j["token"] = newToken;
  res.set_header("Location", "/v1/runs/" + a.id);
  Send(res, 202, j);
  // Called last, and only for a run newly queued: a copy brings no new work. `arrived_` may be
  // empty.
  if (a.kind == SubmitAnswer::Kind::kQueued && arrived_) arrived_();
}

void BoardApi::RunStatus(const Request& req, Response& res) {
  const auto run = store_.Run(req.matches[1].str());
  if (!run) return Fail(res, 404, "no run " + req.matches[1].str());
  const RunView& v = *run;
  // "working" is shown as "queued", so clients need not know that state.
  json j = {{"id", v.id},
            {"status", v.status == "working" ? "queued" : v.status},
            {"player", v.player},
            {"submitted", TimeOf(v.submittedMs)},
            {"submitted_ms", v.submittedMs}};
  // Every key is there from the start as null and filled in below where the run has a value, so
  // the answer has the same keys in each state. A new optional field belongs in this list too.
  for (const char* k : {"score", "rank", "place", "reason", "frames", "final", "cleared", "seed",
                        "rules", "stage", "day", "finished", "finished_ms", "duplicate_of"}) {
    j[k] = nullptr;
  }
  if (v.hasResult) {
    j["score"] = v.score;
    j["rank"] = v.board.rank;
    j["frames"] = v.frames;
    j["final"] = v.final;
    j["cleared"] = v.cleared;
    j["seed"] = v.seed;
    j["rules"] = v.board.rules;
    j["stage"] = v.board.stage;
    if (!v.board.day.empty()) j["day"] = v.board.day;
  }
  // The place and the replay link are for verified runs alone. A refused run may still show a
  // score, if it has a result, next to its reason.
  if (v.status == "verified") {
    j["place"] = v.place;
    j["replay"] = "/v1/runs/" + v.id + "/replay";
  }
  if (v.status == "verified" || v.status == "refused") {
    j["finished"] = TimeOf(v.finishedMs);
    j["finished_ms"] = v.finishedMs;
  }
  if (v.status == "refused") j["reason"] = v.reason;
  if (!v.duplicateOf.empty()) j["duplicate_of"] = v.duplicateOf;
  Send(res, 200, j);
}

void BoardApi::RunReplay(const Request& req, Response& res) {
  const std::string id = req.matches[1].str();
  const auto packed = store_.Replay(id);
  if (!packed) return Fail(res, 404, "no listed run " + id);
  res.set_header("Content-Disposition", "attachment; filename=\"" + id + ".xrp\"");
  // The same URL answers packed or plain, so caches must keep the two apart by what the client
  // accepts. They may keep either for a year (31,536,000 seconds) without asking again, which
  // holds only while the replay under an id does not change.
  res.set_header("Vary", "Accept-Encoding");
  res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  // Kept compressed: sent as kept to a client that takes zstd.
  constexpr const char* kType = "application/x-xelto-replay";
  if (req.get_header_value("Accept-Encoding").find("zstd") != std::string::npos) {
    res.set_header("Content-Encoding", "zstd");
    res.set_content(*packed, kType);
    return;
  }
  std::string why;
  // A bound of its own, 32 MiB (33,554,432 bytes), not maxBody. Keep maxBody at or below it, or a
  // longer replay would be accepted and then fail here for clients without zstd.
  const auto text = ZstdDecode(*packed, static_cast<size_t>(32) << 20, &why);
  if (!text) return Fail(res, 500, "the kept replay cannot be read: " + why);
  res.set_content(*text, kType);
}

// Starts from the current rules and stage and lets the query override them one by one. Inside the
// key, rank 0 stands for all ranks.
void BoardApi::Top(const Request& req, Response& res) {
  BoardKey b{s_.rules, Hex16(s_.stage), 0, ""};
  if (req.has_param("day")) {
    b.day = req.get_param_value("day");
    if (!DaysOf(b.day)) return Fail(res, 400, "day: a date, YYYY-MM-DD");
    b.rank = DailyOf(s_.key, b.day).rank;
  }
  const std::string rank = req.get_param_value("rank");
  // With a day and no rank, the day's own rank set above stays. A rank given beside a day replaces
  // it, and "all" makes it 0. With neither day nor rank, the empty text ends in the 400.
  if (rank != "all" && !(rank.empty() && !b.day.empty())) {
    int64_t r = 0;
    if (!ParseWhole(rank, r) || r < 1 || r > 99) return Fail(res, 400, "rank: 1 to 99, or all");
    b.rank = static_cast<int32_t>(r);
  } else if (rank == "all") {
    b.rank = 0;
  }
  const auto n = Number(req, "n", 10, 1, kMaxTop);
  const auto offset = Number(req, "offset", 0, 0, kMaxOffset);
  const auto rules = Number(req, "rules", s_.rules, 0, INT32_MAX);
  if (!n) return Fail(res, 400, "n: 1 to " + std::to_string(kMaxTop));
  if (!offset) return Fail(res, 400, "offset: 0 to " + std::to_string(kMaxOffset));
  if (!rules) return Fail(res, 400, "rules: a rules version");
  b.rules = static_cast<int32_t>(*rules);
  if (req.has_param("stage")) {
    b.stage = req.get_param_value("stage");
    if (!IsHex16(b.stage)) return Fail(res, 400, "stage: a stage's fingerprint, 16 hex digits");
  }
  json entries = json::array();
  for (const Entry& e : store_.Top(b, *n, *offset)) entries.push_back(EntryJson(e));
  json j = BoardJson(b);
  // Overwrites the 0 that BoardJson put there with the word the query uses.
  if (b.rank == 0) j["rank"] = "all";
  j["n"] = *n;
  j["offset"] = *offset;
  j["entries"] = std::move(entries);
  Send(res, 200, j);
}

void BoardApi::Boards(const Request&, Response& res) {
  json boards = json::array();
  for (const BoardSummary& b : store_.Boards()) {
    json j = BoardJson(b.key);
    j["entries"] = b.entries;
    j["best"] = b.best;
    boards.push_back(std::move(j));
  }
  Send(res, 200, {{"rules", s_.rules}, {"stage", Hex16(s_.stage)}, {"boards", std::move(boards)}});
}

void BoardApi::Player(const Request& req, Response& res) {
  const std::string name = req.matches[1].str();
  // A name that could not exist gets the same status as one that does not, 404, without asking the
  // store.
  if (!ValidPlayerName(name)) return Fail(res, 404, "no such player");
  const auto p = store_.Player(name);
  if (!p) return Fail(res, 404, "no player " + name);
  json best = json::array();
  for (const auto& [board, entry] : p->best) {
    json j = BoardJson(board);
    // Both objects have a `rank`: update overwrites, so the entry's own stands in the answer.
    j.update(EntryJson(entry));
    best.push_back(std::move(j));
  }
  Send(res, 200, {{"name", p->name}, {"since", TimeOf(p->createdMs)}, {"best", std::move(best)}});
}

void BoardApi::Daily(const Request& req, Response& res) {
  const std::string today = clock_.Today();
  const std::string date = req.has_param("date") ? req.get_param_value("date") : today;
  const auto day = DaysOf(date);
  if (!day) return Fail(res, 400, "date: YYYY-MM-DD");
  // Compared as day numbers. A later date is refused because the answer carries that day's rank
  // and seed, which would give the game out early.
  if (*day > *DaysOf(today)) {
    return Fail(res, 403,
                "the game of " + date + " is given out on that day (UTC); today is " + today);
  }
  // Worked out from the key and the date, not read from the store, so past days can be asked for
  // at any time. Another key would change them all.
  const DailyGame g = DailyOf(s_.key, date);
  json entries = json::array();
  for (const Entry& e : store_.Top({s_.rules, Hex16(s_.stage), g.rank, date}, 10, 0)) {
    entries.push_back(EntryJson(e));
  }
  Send(res, 200,
       {{"date", g.date},
        {"today", today},
        {"rank", g.rank},
        {"seed", g.seed},
        {"rules", s_.rules},
        {"stage", Hex16(s_.stage)},
        {"top", std::move(entries)}});
}

// Asks the store for its pending count, so a DbError there makes this a 503 instead of an "ok".
void BoardApi::Health(const Request&, Response& res) {
  Send(res, 200,
       {{"ok", true},
        {"database", store_.Kind() == DbKind::kPostgres ? "postgresql" : "sqlite"},
        {"pending", store_.Pending()},
        {"rules", s_.rules},
        {"stage", Hex16(s_.stage)},
        {"today", clock_.Today()}});
}

void BoardApi::Page(const Request& req, Response& res) {
  BoardsPageData d;
  d.today = clock_.Today();
  d.daily = DailyOf(s_.key, d.today);
  d.rules = s_.rules;
  d.stage = Hex16(s_.stage);
  d.watchPage = s_.watchPage;
  // A watch page on another host needs the replay's full address, so a base is built from
  // publicUrl or, without one, from the request's Host. A path beginning with "/" is on this
  // server and needs none.
  if (!d.watchPage.empty() && !d.watchPage.starts_with("/")) {
    d.replayBase = !s_.publicUrl.empty() ? s_.publicUrl : "http://" + req.get_header_value("Host");
    while (d.replayBase.ends_with("/")) d.replayBase.pop_back();
  }
  const std::string stage = Hex16(s_.stage);
  // The fallback 0 means no rank was asked for. A written "rank=0" is outside 1 to 99 and gets the
  // 400.
  const auto rank = Number(req, "rank", 0, 1, 99);
  const auto offset = Number(req, "offset", 0, 0, kMaxOffset);
  const std::string day = req.get_param_value("day");
  if (!rank || !offset || (!day.empty() && !DaysOf(day))) {
    return Fail(res, 400, "rank: 1 to 99; offset: 0 or more; day: YYYY-MM-DD");
  }
  std::vector<BoardSummary> boards = store_.Boards();
  // A board missing from the list counts as 0 entries, as a day's board does before its first run.
  auto entriesOf = [&](const BoardKey& k) {
    for (const BoardSummary& b : boards) {
      if (b.key == k) return b.entries;
    }
    return int64_t{0};
  };
  if (*rank != 0 || !day.empty()) {
    // One board, a hundred entries at a time.
    BoardKey k{s_.rules, stage, *rank != 0 ? static_cast<int32_t>(*rank) : 0, day};
    // A day wins over a rank in the query: its board is the one of the rank drawn for that day.
    if (!day.empty()) k.rank = DailyOf(s_.key, day).rank;
    PageBoard b;
    b.title = day.empty() ? "Rank " + std::to_string(k.rank)
                          : "Daily " + day + " (rank " + std::to_string(k.rank) + ")";
    b.entries = store_.Top(k, kMaxTop, *offset);
    b.entriesInAll = entriesOf(k);
    const std::string self =
        "/?" + (day.empty() ? "rank=" + std::to_string(k.rank) : "day=" + day) + "&offset=";
    // Offset 250 links back to 150; offset 40 links back to 0, not to -60. The next link appears
    // only when entries remain: from 250 it needs more than 350 in all.
    if (*offset > 0) d.previous = self + std::to_string(std::max<int64_t>(0, *offset - kMaxTop));
    if (*offset + kMaxTop < b.entriesInAll) d.next = self + std::to_string(*offset + kMaxTop);
    d.single = true;
    d.boards.push_back(std::move(b));
  } else {
    PageBoard daily;
    // Today's board comes first, even with no entries yet, and then the boards by rank.
    const BoardKey dk{s_.rules, stage, d.daily.rank, d.today};
    daily.title = "Daily " + d.today + " (rank " + std::to_string(d.daily.rank) + ")";
    daily.entries = store_.Top(dk, 10, 0);
    daily.entriesInAll = entriesOf(dk);
    daily.more = "/?day=" + d.today;
    d.boards.push_back(std::move(daily));
    for (const BoardSummary& s : boards) {
      // Boards of other rules or stages are left out, and so are the daily ones, which have their
      // own pages.
      if (s.key.rules != s_.rules || s.key.stage != stage || !s.key.day.empty()) continue;
      PageBoard b;
      b.title = "Rank " + std::to_string(s.key.rank);
      b.entries = store_.Top(s.key, 10, 0);
      b.entriesInAll = s.entries;
      b.more = "/?rank=" + std::to_string(s.key.rank);
      d.boards.push_back(std::move(b));
    }
  }
  // Lets the page use inline styles and images from this server, nothing else. A script added to
  // the page would not run until this policy allows it.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
  res.set_content(RenderBoardsPage(d), "text/html; charset=utf-8");
}

}  // namespace xelto
