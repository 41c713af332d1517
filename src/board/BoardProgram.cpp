/*
 * Starts the board and keeps it running until a signal ends it. BoardMain picks the mode and reads
 * the options, then Serve opens the game data, the database and the server key, in that order,
 * before it starts the re-play workers. With --worker it then only waits for a signal; otherwise
 * it also binds the HTTP server, whose API wakes the workers when a run arrives. One Store, clock
 * and key are shared by all of these. Termination signals are blocked before the other threads
 * exist, so that one thread can take them.
 */
#include "board/BoardProgram.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "board/Api.h"
#include "board/BoardOptions.h"
#include "board/HttpServer.h"
#include "board/Log.h"
#include "board/ReplayCodec.h"
#include "board/Secrets.h"
#include "board/Store.h"
#include "board/Workers.h"
#include "files/GameFolders.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStageFile = "data/stage01.dat";

// The game's data the board proves games against: the package's own copy, the installed game's,
// or the build's game folder the program lies in.
std::string FindData() {
  // Folders are tried relative to the program, not to the current directory, and the first that
  // holds the stage file wins. An empty result means none did.
  const fs::path program = ProgramFolder();
  std::error_code ec;
  for (const fs::path& dir :
       {program / "../share/xelto-board", program / "../share/xelto", program}) {
    if (fs::is_regular_file(dir / kStageFile, ec)) return fs::weakly_canonical(dir, ec).string();
  }
  return {};
}

// $XDG_DATA_HOME/xelto-board/board.db, its folder made for the user alone.
std::string DefaultDatabase(std::string* error) {
  const UserEnvironment env = UserEnvironment::FromProcess();
  fs::path base;
  // XDG_DATA_HOME comes first, then .local/share under the home folder. An empty result means
  // failure, with the reason in `error`.
  if (!env.xdgDataHome.empty()) {
    base = env.xdgDataHome;
  } else if (!env.home.empty()) {
    base = fs::path(env.home) / ".local/share";
  } else {
    *error = "no home folder for the database: give --db FILE";
    return {};
  }
  const fs::path dir = base / "xelto-board";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot make " + dir.string() + ": " + ec.message();
    return {};
  }
  ::chmod(dir.c_str(), 0700);
  return (dir / "board.db").string();
}

// Splits at the last colon, since an IPv6 host has colons of its own: `[::1]:8080` gives host
// `::1` and port 8080. The brackets are dropped for the bind call. An empty host, as in `:8080`,
// is refused.
bool SplitListen(const std::string& listen, std::string& host, int& port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty() && ParseWhole(std::string_view(listen).substr(colon + 1), port) &&
         port >= 0 && port <= 65535;
}

// The signals that end the board are taken by one thread, which also forgets old rates hourly.
class SignalWaiter {
 public:
  // Must run before any other thread is started: a new thread inherits its creator's signal mask,
  // and a thread without this mask could receive SIGTERM and end the process at once.
  SignalWaiter() {
    sigemptyset(&set_);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set_, s);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  // Runs `stop` on the first signal; `hourly` every hour until then.
  void Start(std::function<void()> stop, std::function<void()> hourly) {
    thread_ = std::thread([this, stop = std::move(stop), hourly = std::move(hourly)] {
      const timespec hour{3600, 0};
      for (;;) {
        // Waits at most an hour. A positive result is the signal's number; a timeout gives -1 and
        // falls through to the hourly work.
        siginfo_t info{};
        const int s = sigtimedwait(&set_, &info, &hour);
        if (s > 0) {
          BoardLog("signal %d: stopping", s);
          stop();
          return;
        }
        if (done_) return;
        hourly();
      }
    });
  }
  ~SignalWaiter() {
    // Nothing to join when Start was never reached, as when Serve returns early on an error.
    if (!thread_.joinable()) return;
    done_ = true;
    pthread_kill(thread_.native_handle(), SIGHUP);
    thread_.join();
  }

 private:
  sigset_t set_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

void ForgetOldRates(Store& store, const BoardClock& clock) {
  try {
    // Yesterday's rates are kept along with today's: on 2026-12-18 the cut is 2026-12-17, and only
    // earlier days go. A database error is logged and not passed on, so housekeeping cannot end
    // the board.
    store.ForgetRatesBefore(DateOf(BoardClock::Day(clock.NowMs()) - 1));
  } catch (const DbError& e) {
    BoardLog("%s", e.what());
  }
}

// The schema, waiting a little for a database that is still starting.
bool OpenStore(Store& store, std::string* error) {
  for (int attempt = 1;; ++attempt) {
    try {
      store.CreateSchema();
      return true;
    } catch (const DbError& e) {
      // Only a kGone error is tried again; another kind is reported at once. With a one-second
      // sleep between 15 attempts, the sleeps add up to 14 seconds.
      if (e.kind() != DbError::Kind::kGone || attempt >= 15) {
        *error = e.what();
        return false;
      }
      if (attempt == 1) BoardLog("waiting for the database: %s", e.what());
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

int Serve(const BoardOptions& o) {
  std::string error;
  const std::string data = o.data.empty() ? FindData() : o.data;
  const auto verifier = data.empty() ? std::nullopt : Verifier::Open(data, &error);
  if (!verifier) {
    BoardLog("%s", data.empty() ? "no game data found beside the program: give --data DIR"
                                : error.c_str());
    return 1;
  }
  const std::string where = o.db.empty() ? DefaultDatabase(&error) : o.db;
  if (where.empty()) {
    BoardLog("%s", error.c_str());
    return 1;
  }
  BoardClock clock;
  if (!o.today.empty() && !clock.SetToday(o.today)) {
    BoardLog("--today %s: not a date (YYYY-MM-DD)", o.today.c_str());
    return 2;
  }
  // -1 means one worker per core. hardware_concurrency may return 0 when it cannot tell, hence the
  // floor of 1. An explicit 0 stays 0.
  const int workers = o.workers >= 0
                          ? static_cast<int>(o.workers)
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Declared ahead of the pool, workers and server so that the signals are blocked before those
  // can start threads.
  SignalWaiter signals;
  // Sized for every HTTP thread and worker to hold a connection at once, with four to spare: 16
  // threads and 8 workers give 28.
  DbPool pool(where, static_cast<size_t>(o.threads + workers + 4));
  Store store(pool);
  if (!OpenStore(store, &error)) {
    BoardLog("%s", error.c_str());
    return 1;
  }
  std::string key;
  try {
    // The random value is only an offer; what the store returns is the key that both the judge and
    // the API get.
    key = store.ServerKey(RandomHex(32));
    // One server owns a SQLite file: what it was re-playing when it stopped is its own.
    if (pool.Kind() == DbKind::kSqlite && workers > 0 && !o.workerOnly) {
      if (const int64_t n = store.RequeueAll()) {
        BoardLog("%lld runs were being re-played when the board stopped: queued again",
                 static_cast<long long>(n));
      }
    }
  } catch (const DbError& e) {
    BoardLog("%s", e.what());
    return 1;
  }
  ForgetOldRates(store, clock);

  WorkerSettings ws;
  ws.count = workers;
  ws.dataDir = data;
  ws.limits.cpuSeconds = o.cpuSeconds;
  // Megabytes to bytes: 1024 becomes 1,073,741,824. The option's upper limit of 1 << 20 gives
  // 2^40, well inside int64_t.
  ws.limits.memoryBytes = o.memoryMb << 20;
  ws.limits.verify.maxFrames = o.maxFrames;
  ws.limits.verify.maxBytes = static_cast<size_t>(o.maxBody);
  ws.judge = {Verifier::Rules(), verifier->StageFingerprint(), key, ""};
  // A local despite its underscore: `pool_` is the re-play workers, `pool` the database
  // connections.
  Workers pool_(store, clock, ws);
  pool_.Start();
  const std::string database = pool.Kind() == DbKind::kPostgres ? "PostgreSQL" : "SQLite " + where;

  if (o.workerOnly) {
    std::atomic<bool> stopped{false};
    signals.Start(
        [&] {
          stopped = true;
          stopped.notify_all();
        },
        [&] { ForgetOldRates(store, clock); });
    BoardLog("%d re-play workers on %s; data %s (stage %s, rules %d)", workers, database.c_str(),
             data.c_str(), Hex16(verifier->StageFingerprint()).c_str(), Verifier::Rules());
    // Returns once the value is no longer false, so a signal that comes before this line is not
    // missed.
    stopped.wait(false);
    pool_.Stop();
    return 0;
  }

  HttpLimits limits;
  limits.maxBody = static_cast<size_t>(o.maxBody);
  limits.request = std::chrono::seconds(o.requestSeconds);
  limits.idle = std::chrono::seconds(o.idleSeconds);
  limits.threads = static_cast<size_t>(o.threads);
  BoundedServer server(limits);
  ApiSettings as;
  as.rules = Verifier::Rules();
  as.stage = verifier->StageFingerprint();
  as.key = key;
  as.maxBody = o.maxBody;
  as.maxFrames = o.maxFrames;
  as.framesPerDay = o.framesPerDay;
  as.trustProxy = o.trustProxy;
  as.site = o.site;
  // An explicit page wins, then the build served at /play/. With neither it stays empty, and the
  // page of boards leaves out its Watch links.
  as.watchPage = !o.page.empty() ? o.page : (!o.site.empty() ? "/play/" : "");
  as.publicUrl = o.publicUrl;
  BoardApi api(store, clock, as, [&] { pool_.Wake(); });
  api.Install(server);
  std::string host;
  int port = 0;
  if (!SplitListen(o.listen, host, port)) {
    BoardLog("--listen %s: HOST:PORT", o.listen.c_str());
    return 2;
  }
  // Port 0 lets the system choose, and `bound` is then the port it chose, which the log line
  // shows. Failure in either branch leaves a value that is not positive.
  const int bound =
      port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    BoardLog("cannot listen on %s (in use, or not an address of this machine)", o.listen.c_str());
    pool_.Stop();
    return 1;
  }
  // Started only once the port is bound. The stop call comes from the signal thread and makes
  // listen_after_bind below return.
  signals.Start([&] { server.stop(); }, [&] { ForgetOldRates(store, clock); });
  // Puts back the brackets that SplitListen took off, so that an IPv6 host reads correctly in the
  // logged address.
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  BoardLog("listening on http://%s:%d/ with %s, %d re-play workers; data %s (stage %s, rules %d)",
           shown.c_str(), bound, database.c_str(), workers, data.c_str(),
           Hex16(verifier->StageFingerprint()).c_str(), Verifier::Rules());
  server.listen_after_bind();
  // The HTTP side has ended by now, so the workers are stopped after the requests that could wake
  // them.
  pool_.Stop();
  BoardLog("stopped");
  return 0;
}

}  // namespace

int BoardMain(int argc, char** argv) {
  // Tested before the options, whose table does not know this argument. The shift by one makes the
  // flag itself the child's argv[0].
  if (argc > 1 && std::string_view(argv[1]) == "--verify-child") {
    return VerifyChildMain(argc - 1, argv + 1);
  }
  BoardOptions o;
  std::string error;
  if (!LoadBoardOptions({argv + 1, argv + argc}, o, &error)) {
    std::fprintf(stderr, "xelto-board: %s\n%s", error.c_str(), BoardUsage());
    return 2;
  }
  // Help and version answer before random numbers or the database are needed, so they work on a
  // machine where the board could not start. With both given, help wins.
  if (o.help) {
    std::fputs(BoardUsage(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("xelto-board %s\n", XELTO_VERSION);
    return 0;
  }
  if (!SecretsReady()) {
    BoardLog("no source of random numbers");
    return 1;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // SIGPIPE is ignored from here on, so a write to a connection the client has closed fails with
  // an error and does not end the process.
  return Serve(o);
}

}  // namespace xelto
