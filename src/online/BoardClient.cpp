#include "online/BoardClient.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "files/Zstd.h"
#include "lib/FileIo.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

using Clock = std::chrono::steady_clock;

// A replay is at most 32 MB as a file; downloaded, neither its bytes nor what they decode to
// may be more.
constexpr size_t kMaxReplayBytes = static_cast<size_t>(LimitOf(FileKind::kReplay).maxBytes);
// Replays shrink some 35 times at this level in a millisecond or two.
constexpr int kSendLevel = 9;
constexpr const char* kUserAgent = "xelto/" XELTO_VERSION;

struct Exchange {
  int status = 0;
  std::string encoding;
  std::string body;
};

OnlineFailure Failure(OnlineFailure::Kind kind, std::string why, int32_t status = 0) {
  return {kind, status, std::move(why)};
}

// The board's reason for an error status, or the status itself when it gives none.
OnlineFailure Refusal(const Exchange& x) {
  std::string why = ReadErrorReason(x.body);
  if (why.empty()) why = "the board answered HTTP " + std::to_string(x.status);
  return Failure(OnlineFailure::Kind::kRefused, std::move(why), x.status);
}

}  // namespace

// What the caller's side and the client's two threads share: the queue, and the request under
// way with its deadline (the watchdog's).
struct BoardClient::Shared {
  struct Job {
    std::function<void(Shared&, httplib::Client&)> run;
    std::function<void()> stopped;  // its answer fails as kStopped
  };

  ServerAddress server;
  ClientLimits limits;
  mutable std::mutex m;
  std::condition_variable work;   // a job queued, or stopping
  std::condition_variable watch;  // a deadline set, or stopping
  std::condition_variable ended;  // a thread ended
  std::deque<Job> jobs;
  int32_t busy = 0;
  int32_t threads = 2;
  bool stopping = false;
  httplib::Client* client = nullptr;  // the worker's, while it runs
  std::optional<Clock::time_point> deadline;
  bool cut = false;

  template <class T, class Run>
  PendingAnswer<T> Queue(Run run) {
    auto pending = std::make_shared<Pending<T>>();
    Job job{[pending, run](Shared& s, httplib::Client& c) { run(s, c, *pending); },
            [pending] { pending->Fail(Failure(OnlineFailure::Kind::kStopped, "closed")); }};
    {
      const std::lock_guard lock(m);
      if (stopping) {
        job.stopped();
        return pending;
      }
      jobs.push_back(std::move(job));
    }
    work.notify_one();
    return pending;
  }

  // One request and its answer, within the limits: false with `fail` set when no whole answer
  // came.
  bool Perform(httplib::Client& c, const std::string& method, const std::string& path,
               httplib::Headers headers, std::string body, size_t most, Exchange& out,
               OnlineFailure& fail) {
    {
      const std::lock_guard lock(m);
      if (stopping) {
        fail = Failure(OnlineFailure::Kind::kStopped, "closed");
        return false;
      }
      deadline = Clock::now() + limits.whole;
      cut = false;
    }
    watch.notify_all();
    httplib::Request req;
    req.method = method;
    req.path = server.base + path;
    req.headers = std::move(headers);
    req.headers.emplace("User-Agent", kUserAgent);
    if (!req.has_header("Accept-Encoding")) req.headers.emplace("Accept-Encoding", "identity");
    req.body = std::move(body);
    bool over = false;
    req.response_handler = [&](const httplib::Response& r) {
      uint64_t length = 0;
      if (r.has_header("Content-Length") &&
          (!ParseWhole(r.get_header_value("Content-Length"), length) || length > most)) {
        over = true;
        return false;
      }
      return true;
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
      if (out.body.size() + n > most) {
        over = true;
        return false;
      }
      out.body.append(data, n);
      return true;
    };
    httplib::Response res;
    httplib::Error error = httplib::Error::Success;
    const bool ok = c.send(req, res, error);
    bool wasCut = false, wasStopped = false;
    {
      const std::lock_guard lock(m);
      wasCut = cut;
      wasStopped = stopping;
      deadline.reset();
    }
    if (wasStopped) {
      fail = Failure(OnlineFailure::Kind::kStopped, "closed");
    } else if (over) {
      fail = Failure(OnlineFailure::Kind::kBadAnswer,
                     "the board's answer is larger than " + std::to_string(most) + " bytes");
    } else if (wasCut) {
      fail =
          Failure(OnlineFailure::Kind::kUnreachable,
                  "no whole answer within " + std::to_string(limits.whole.count() / 1000) + " s");
    } else if (!ok) {
      fail = Failure(OnlineFailure::Kind::kUnreachable,
                     "cannot reach " + server.Text() + ": " + httplib::to_string(error));
    } else {
      out.status = res.status;
      out.encoding = res.get_header_value("Content-Encoding");
      return true;
    }
    return false;
  }

  // As Perform, for a JSON answer: its status, and a body sent as it is.
  bool PerformJson(httplib::Client& c, const std::string& method, const std::string& path,
                   httplib::Headers headers, std::string body, size_t most, Exchange& out,
                   OnlineFailure& fail) {
    if (!Perform(c, method, path, std::move(headers), std::move(body), most, out, fail)) {
      return false;
    }
    if (!out.encoding.empty() && out.encoding != "identity") {
      fail = Failure(OnlineFailure::Kind::kBadAnswer,
                     "the board's answer came as " + out.encoding + ", which was not asked for");
      return false;
    }
    return true;
  }

  void Worker();
  void Watchdog();
};

void BoardClient::Shared::Worker() {
  // A server that closes its end while TLS writes would raise SIGPIPE in this thread: held
  // here, it never ends the game; the write fails instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  {
    httplib::Client c(server.Origin());
    c.set_connection_timeout(limits.connect);
    c.set_read_timeout(limits.readWrite);
    c.set_write_timeout(limits.readWrite);
    c.set_keep_alive(false);
    c.set_follow_location(false);
    c.set_decompress(false);
    if (server.https) c.enable_server_certificate_verification(true);
    std::unique_lock lock(m);
    client = &c;
    for (;;) {
      work.wait(lock, [&] { return stopping || !jobs.empty(); });
      if (stopping) break;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      ++busy;
      lock.unlock();
      job.run(*this, c);
      lock.lock();
      --busy;
    }
    client = nullptr;
    for (Job& job : jobs) job.stopped();
    jobs.clear();
  }
  // Counted as ended only once the connection's client is gone.
  const std::lock_guard lock(m);
  --threads;
  ended.notify_all();
}

void BoardClient::Shared::Watchdog() {
  std::unique_lock lock(m);
  while (!stopping) {
    if (!deadline) {
      watch.wait(lock);
      continue;
    }
    const Clock::time_point when = *deadline;
    if (watch.wait_until(lock, when) == std::cv_status::timeout && deadline == when) {
      // The exchange took too long, however its bytes came: its socket is shut, the request
      // fails at once.
      cut = true;
      deadline.reset();
      if (client) client->stop();
    }
  }
  --threads;
  ended.notify_all();
}

BoardClient::BoardClient(ServerAddress server, ClientLimits limits)
    : s_(std::make_shared<Shared>()) {
  s_->server = std::move(server);
  s_->limits = limits;
  // Each thread keeps the shared part alive: a thread left behind at the end still has it.
  std::thread([s = s_] { s->Worker(); }).detach();
  std::thread([s = s_] { s->Watchdog(); }).detach();
}

BoardClient::~BoardClient() {
  std::unique_lock lock(s_->m);
  s_->stopping = true;
  if (s_->client) s_->client->stop();
  s_->work.notify_all();
  s_->watch.notify_all();
  // A connection being made, or a name being looked up, ends within its own time-out: the
  // program does not wait for it.
  s_->ended.wait_for(lock, std::chrono::seconds(1), [&] { return s_->threads == 0; });
}

const ServerAddress& BoardClient::Server() const { return s_->server; }

int32_t BoardClient::Waiting() const {
  const std::lock_guard lock(s_->m);
  return static_cast<int32_t>(s_->jobs.size()) + s_->busy;
}

namespace {

// A request whose answer of status `ok` is JSON, read by `read(body, &why)` into `p`; any other
// status is the board's refusal.
template <class T, class Shared, class Read>
void AskJson(Shared& s, httplib::Client& c, Pending<T>& p, const std::string& method,
             const std::string& path, httplib::Headers headers, std::string body, size_t most,
             int ok, Read&& read) {
  Exchange x;
  OnlineFailure fail;
  if (!s.PerformJson(c, method, path, std::move(headers), std::move(body), most, x, fail)) {
    return p.Fail(std::move(fail));
  }
  if (x.status != ok) return p.Fail(Refusal(x));
  std::string why;
  std::optional<T> answer = read(x.body, &why);
  if (!answer) return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, why));
  p.Settle(std::move(*answer));
}

// What a reader of the board's answers gives when the answer is one, but not to the question.
template <class T>
std::optional<T> NotAsked(std::string* why, const char* what) {
  *why = std::string("the board's answer: ") + what;
  return std::nullopt;
}

}  // namespace

PendingAnswer<SubmitReply> BoardClient::Submit(std::string path, std::string name,
                                               std::string token) {
  return s_->Queue<SubmitReply>([path = std::move(path), name = std::move(name),
                                 token = std::move(token)](Shared& s, httplib::Client& c,
                                                           Pending<SubmitReply>& p) {
    // Whatever the caller hands in, nothing but a name and a token goes into the headers.
    if (!ValidPlayerName(name) || (!token.empty() && !ValidToken(token))) {
      return p.Fail(Failure(OnlineFailure::Kind::kRefused, "not a name or token the board takes"));
    }
    std::string why;
    const auto text = ReadFileOf(FileKind::kReplay, path, &why);
    if (!text) return p.Fail(Failure(OnlineFailure::Kind::kUnreadable, path + ": " + why));
    httplib::Headers h = {{"X-Xelto-Player", name},
                          {"Content-Type", "application/x-xelto-replay"},
                          {"Content-Encoding", "zstd"}};
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    std::string body = ZstdEncode(*text, kSendLevel);
    if (body.empty()) return p.Fail(Failure(OnlineFailure::Kind::kUnreadable, "out of memory"));
    AskJson(s, c, p, "POST", "/v1/runs", std::move(h), std::move(body), kMaxSmallAnswer, 202,
            ReadSubmitReply);
  });
}

PendingAnswer<RunReply> BoardClient::Run(std::string id) {
  return s_->Queue<RunReply>(
      [id = std::move(id)](Shared& s, httplib::Client& c, Pending<RunReply>& p) {
        if (!IsRunId(id)) return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "no run's id"));
        AskJson(s, c, p, "GET", "/v1/runs/" + id, {}, {}, kMaxSmallAnswer, 200,
                [&](std::string_view body, std::string* why) {
                  auto r = ReadRunReply(body, why);
                  if (r && r->id != id) return NotAsked<RunReply>(why, "another run's status");
                  return r;
                });
      });
}

PendingAnswer<TopReply> BoardClient::Top(int32_t rank, int32_t n, std::string day) {
  return s_->Queue<TopReply>([rank, n, day = std::move(day)](Shared& s, httplib::Client& c,
                                                             Pending<TopReply>& p) {
    if (n < 1 || n > kMaxTopEntries || rank < 0 || rank > 99 || (!day.empty() && !IsDate(day))) {
      return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "no such board"));
    }
    std::string path = "/v1/top?n=" + std::to_string(n);
    if (!day.empty()) {
      path += "&day=" + day;
    } else {
      path += "&rank=" + (rank == 0 ? std::string("all") : std::to_string(rank));
    }
    AskJson(s, c, p, "GET", path, {}, {}, kMaxListAnswer, 200,
            [&](std::string_view body, std::string* why) {
              auto r = ReadTopReply(body, why);
              if (r && (r->entries.size() > static_cast<size_t>(n) ||
                        (day.empty() && r->rank != rank) || r->day != day)) {
                return NotAsked<TopReply>(why, "another board than the one asked for");
              }
              return r;
            });
  });
}

PendingAnswer<DownloadedReplay> BoardClient::Download(std::string id) {
  return s_->Queue<DownloadedReplay>(
      [id = std::move(id)](Shared& s, httplib::Client& c, Pending<DownloadedReplay>& p) {
        if (!IsRunId(id)) return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "no run's id"));
        Exchange x;
        OnlineFailure fail;
        if (!s.Perform(c, "GET", "/v1/runs/" + id + "/replay", {{"Accept-Encoding", "zstd"}}, {},
                       kMaxReplayBytes, x, fail)) {
          return p.Fail(std::move(fail));
        }
        if (x.status != 200) return p.Fail(Refusal(x));
        DownloadedReplay d;
        std::string why;
        if (x.encoding == "zstd") {
          auto text = ZstdDecode(x.body, kMaxReplayBytes, &why);
          if (!text) {
            return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "the replay sent: " + why));
          }
          d.text = std::move(*text);
        } else if (x.encoding.empty() || x.encoding == "identity") {
          d.text = std::move(x.body);
        } else {
          return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer,
                                "the replay came as " + x.encoding + ", which was not asked for"));
        }
        if (!ParseReplay(d.text, d.replay, &why)) {
          return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "the replay sent: " + why));
        }
        p.Settle(std::move(d));
      });
}

PendingAnswer<DailyReply> BoardClient::Daily(std::string date) {
  return s_->Queue<DailyReply>(
      [date = std::move(date)](Shared& s, httplib::Client& c, Pending<DailyReply>& p) {
        if (!date.empty() && !IsDate(date)) {
          return p.Fail(Failure(OnlineFailure::Kind::kBadAnswer, "no such date"));
        }
        AskJson(s, c, p, "GET", date.empty() ? "/v1/daily" : "/v1/daily?date=" + date, {}, {},
                kMaxListAnswer, 200, [&](std::string_view body, std::string* why) {
                  auto r = ReadDailyReply(body, why);
                  if (r && !date.empty() && r->date != date) {
                    return NotAsked<DailyReply>(why, "the game of another day");
                  }
                  return r;
                });
      });
}

}  // namespace xelto
