/*
 * Proves replays in a separate process, so that a re-play that crashes, never ends or eats memory
 * takes down that process and not its caller. Verify hands a replay to Ask, which starts the child
 * when there is none and talks to it over a socket pair; VerifyChildMain is the other end, reading
 * replays and answering each with a verdict in JSON. Both directions use the same framing: four
 * length bytes, then the body. The child is kept between calls and dropped after a failed
 * exchange. Nothing here locks, so calls on one VerifyChild must not overlap.
 */
#include "board/VerifyChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "lib/StrToInt.h"

// POSIX leaves this declaration to the program. Start passes it on, so the child gets the server's
// environment.
extern char** environ;

namespace xelto {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory is terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using Clock = std::chrono::steady_clock;

// A socket or pipe may take only part of the bytes, so the rest is sent again until none is left.
// False means that the other end is gone or the write failed; part of the data may have been sent
// by then.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // On the child's side its standard output, which may be a pipe when run by hand.
    const ssize_t w = fd == 1 ? ::write(fd, p, n) : ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly n bytes before `deadline` (none: wait for ever); false on the end of the pipe or
// the deadline.
bool ReadAll(int fd, char* p, size_t n, std::optional<Clock::time_point> deadline) {
  while (n > 0) {
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      // The deadline covers the whole read, not each piece, so a sender that trickles bytes cannot
      // stretch it. Less than a millisecond left rounds to 0 and counts as over.
      if (left.count() <= 0) return false;
      pollfd pfd{fd, POLLIN, 0};
      // Waiting at most a minute at a time keeps the value within an int; when poll times out, the
      // loop looks at the deadline again.
      const int rc = ::poll(&pfd, 1, static_cast<int>(std::min<int64_t>(left.count(), 60'000)));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) continue;
    }
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The length goes lowest byte first: 300 is sent as 44, 1, 0, 0. It has 32 bits, so a body must
// stay under 4 GiB.
bool WriteFrame(int fd, std::string_view bytes) {
  uint32_t n = static_cast<uint32_t>(bytes.size());
  char head[4];
  for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return WriteAll(fd, head, 4) && WriteAll(fd, bytes.data(), bytes.size());
}

bool ReadFrame(int fd, std::string& out, size_t max, std::optional<Clock::time_point> deadline) {
  unsigned char head[4];
  if (!ReadAll(fd, reinterpret_cast<char*>(head), 4, deadline)) return false;
  // The bytes are unsigned so that values from 128 up do not turn negative, and the top one is
  // widened first because shifting it by 24 could overflow an int.
  const uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t{head[3]} << 24);
  // Checked before the buffer grows, so a wrong length cannot ask for gigabytes. The body stays
  // unread, which leaves the stream unusable: both callers give it up after a false.
  if (n > max) return false;
  out.resize(n);
  return ReadAll(fd, out.data(), n, deadline);
}

std::string HowItEnded(int status, int64_t cpuSeconds) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // The signal sent when the soft processor limit set in VerifyChildMain is reached; cpuSeconds
    // only serves the message.
    if (sig == SIGXCPU) {
      return "the re-play used more than " + std::to_string(cpuSeconds) + " s of processor time";
    }
    return std::string("the re-play was ended by signal ") + std::to_string(sig) + " (" +
           strsignal(sig) + ")";
  }
  if (WIFEXITED(status)) {
    return "the re-play ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return "the re-play ended";
}

Verdict Stopped(std::string reason) {
  Verdict v;
  v.outcome = Verdict::Outcome::kRefused;
  v.reason = std::move(reason);
  return v;
}

}  // namespace

// Keys and types must match VerdictFromWire, which turns down an answer with a key missing: a new
// field goes into both. The 64-bit hashes travel as plain numbers, which this library keeps exact.
std::string VerdictToWire(const Verdict& v) {
  nlohmann::json j = {{"outcome", static_cast<int>(v.outcome)},
                      {"reason", v.reason},
                      {"version", v.version},
                      {"rules", v.rules},
                      {"stage", v.stage},
                      {"rank", v.rank},
                      {"seed", v.seed},
                      {"practice", v.practice},
                      {"frames", v.frames},
                      {"score", v.score},
                      {"cleared", v.cleared},
                      {"final", v.final},
                      {"checkpoints", v.checkpoints},
                      {"fire_frames", v.fireFrames},
                      {"direction_changes", v.directionChanges},
                      {"date", v.date}};
  // A reason or a date with bytes that are not UTF-8 is written with replacements.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Parsing reports bad text by a discarded value, while at() and get() throw for a missing key or a
// wrong type; both end as false. By then v may be half filled, so it must not be used.
bool VerdictFromWire(std::string_view text, Verdict& v) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  try {
    const int outcome = j.at("outcome").get<int>();
    // Tested before the cast, so no number outside the known outcomes becomes one. An outcome
    // added past 2 would be turned down here.
    if (outcome < 0 || outcome > 2) return false;
    v.outcome = static_cast<Verdict::Outcome>(outcome);
    v.reason = j.at("reason").get<std::string>();
    v.version = j.at("version").get<int32_t>();
    v.rules = j.at("rules").get<int32_t>();
    v.stage = j.at("stage").get<uint64_t>();
    v.rank = j.at("rank").get<int32_t>();
    v.seed = j.at("seed").get<uint32_t>();
    v.practice = j.at("practice").get<bool>();
    v.frames = j.at("frames").get<int64_t>();
    v.score = j.at("score").get<int32_t>();
    v.cleared = j.at("cleared").get<bool>();
    v.final = j.at("final").get<uint64_t>();
    v.checkpoints = j.at("checkpoints").get<uint64_t>();
    v.fireFrames = j.at("fire_frames").get<int64_t>();
    v.directionChanges = j.at("direction_changes").get<int64_t>();
    v.date = j.at("date").get<std::string>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

VerifyChild::VerifyChild(std::string dataDir, const ChildLimits& limits, std::string program)
    : dataDir_(std::move(dataDir)), limits_(limits), program_(std::move(program)) {}

VerifyChild::~VerifyChild() { Stop(); }

// Gives the child one end of the pair as both its standard input and output and keeps the other in
// fd_. On failure *error is written without a null check, and pid_ and fd_ show no child.
bool VerifyChild::Start(std::string* error) {
  // A socket pair rather than pipes: a write to a child that died fails (MSG_NOSIGNAL) instead
  // of raising SIGPIPE in whatever process holds the board's parts.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> args = {"xelto-board",  "--verify-child",
                                         "--data",       dataDir_,
                                         "--parent",     std::to_string(::getpid()),
                                         "--cpu",        std::to_string(limits_.cpuSeconds),
                                         "--memory",     std::to_string(limits_.memoryBytes),
                                         "--max-frames", std::to_string(limits_.verify.maxFrames),
                                         "--max-bytes",  std::to_string(limits_.verify.maxBytes)};
  // These pointers lead into the strings of args, which therefore has to stay unchanged until
  // posix_spawn returns.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not inherit close-on-exec, so 0 and 1 survive the exec although the
  // pair was made with SOCK_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  // Nothing else of the server's (its listening socket, its clients, its database) goes along.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The server's blocked signals and its ignored SIGPIPE are not the child's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawn(&pid_, program_.c_str(), &actions, &attr, argv.data(), environ);
  // The child's end is closed here too, whether or not the spawn worked: while the server held a
  // copy, the child's death would not show as the end of the stream.
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // posix_spawn returns its error number instead of setting errno, so the message is made from rc.
  if (rc != 0) {
    pid_ = -1;
    ::close(ends[0]);
    *error = std::string("cannot start the re-play's process: ") + std::strerror(rc);
    return false;
  }
  fd_ = ends[0];
  return true;
}

// Leaves no child and no descriptor, and may be called again without effect. The wait after the
// kill collects the exit status; without it the dead child would stay as a zombie.
void VerifyChild::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

// One exchange with the child. On false the child is gone and *ended says why, so the next call
// starts a new one.
bool VerifyChild::Ask(std::string_view replay, std::string& answer, std::string* ended) {
  if (pid_ < 0 && !Start(ended)) return false;
  // The child's own limit ends a re-play that computes too long; this one ends a child that
  // stopped computing at all.
  const auto deadline = Clock::now() + std::chrono::seconds(2 * limits_.cpuSeconds + 10);
  // An answer may have at most 1 MiB. With a limit of 60 s the whole wait is at most 130 s.
  if (WriteFrame(fd_, replay) && ReadFrame(fd_, answer, 1 << 20, deadline)) return true;
  int status = 0;
  pid_t done = 0;
  // The stream can end a moment before the process can be collected, so this looks up to 50 times,
  // 2 ms apart, about 100 ms in all. A child still running after that is reported as not
  // answering.
  for (int i = 0; i < 50 && done == 0; ++i) {
    done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) ::usleep(2000);
  }
  *ended = done == pid_ ? HowItEnded(status, limits_.cpuSeconds)
                        : "the re-play did not answer within " +
                              std::to_string(2 * limits_.cpuSeconds + 10) + " s";
  // Already collected, so its number may belong to another process by now: Stop must not send a
  // kill to it.
  if (done == pid_) pid_ = -1;
  Stop();
  return false;
}

// Tries twice, because the first failure may come from a child that had died or was worn out
// before this replay reached it. *died is set by any failed try, even when the second one
// succeeds.
Verdict VerifyChild::Verify(std::string_view replay, bool* died) {
  if (died) *died = false;
  // The child reads with the same limit and would hang up on a larger frame, which would look like
  // a death here.
  if (replay.size() > limits_.verify.maxBytes) {
    Verdict v;
    v.reason = "the replay is larger than " + std::to_string(limits_.verify.maxBytes) + " bytes";
    return v;
  }
  std::string answer, ended;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (Ask(replay, answer, &ended)) {
      Verdict v;
      // A complete answer that is no verdict is not tried again; the child is dropped, as its next
      // answers could be no better.
      if (VerdictFromWire(answer, v)) return v;
      Stop();
      return Stopped("the re-play answered nonsense");
    }
    if (died) *died = true;
  }
  return Stopped(ended);
}

int VerifyChildMain(int argc, char** argv) {
  std::string dir;
  int64_t parent = 0, cpu = 60, memory = 0;
  VerifyLimits limits;
  // Pairs are read from argv[1] on, so the word --verify-child that Start puts before them has to
  // be at index 0. A number that does not parse leaves the default in place.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view key = argv[i], value = argv[i + 1];
    int64_t n = 0;
    if (key == "--data") {
      dir = value;
    } else if (ParseWhole(value, n)) {
      if (key == "--parent") parent = n;
      if (key == "--cpu") cpu = n;
      if (key == "--memory") memory = n;
      if (key == "--max-frames") limits.maxFrames = n;
      if (key == "--max-bytes") limits.maxBytes = static_cast<size_t>(n);
    }
  }
  // Dies with the server, even when it is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A server that died before the prctl call sends no signal any more, but the child then has
  // another parent, which shows here. Linux ties that signal to the thread that spawned the child,
  // so that thread has to outlive it.
  if (parent <= 0 || ::getppid() != static_cast<pid_t>(parent)) return 1;
  std::string error;
  const auto verifier = Verifier::Open(dir, &error);
  if (!verifier) {
    std::fprintf(stderr, "xelto-board: %s\n", error.c_str());
    return 3;
  }
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  // A crash or SIGXCPU would otherwise be able to leave a core file.
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  const rlimit files{64, 64};
  ::setrlimit(RLIMIT_NOFILE, &files);
  // Beyond this limit allocations fail and new throws bad_alloc, which is caught below. Zero means
  // no limit.
  if (memory > 0 && !kSanitized) {
    const rlimit space{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
    ::setrlimit(RLIMIT_AS, &space);
  }
  std::string replay;
  // Waits without a deadline, since a child may sit idle between replays. The loop ends when the
  // server closes its end or sends a length over the limit.
  while (ReadFrame(0, replay, limits.maxBytes, std::nullopt)) {
    // This re-play's processor time, on top of what the child has used so far.
    rusage used{};
    ::getrusage(RUSAGE_SELF, &used);
    rlimit time{};
    ::getrlimit(RLIMIT_CPU, &time);
    // The limit counts the process's whole life, so it moves up before each re-play: after 12 s of
    // user and 3 s of system time, with cpu 60, it becomes 12 + 3 + 1 + 60 = 76.
    time.rlim_cur = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + cpu);
    // A soft limit above the hard one would be rejected and the old limit would stay. The hard one
    // is not changed, so the soft one can rise again next time.
    if (time.rlim_max != RLIM_INFINITY && time.rlim_cur > time.rlim_max)
      time.rlim_cur = time.rlim_max;
    ::setrlimit(RLIMIT_CPU, &time);
    Verdict v;
    bool spent = false;
    try {
      v = verifier->Verify(replay, limits);
    } catch (const std::bad_alloc&) {
      v = Stopped("the re-play needed more than " + std::to_string(memory >> 20) + " MB of memory");
      // The answer still goes out, then the process ends, so no later replay runs in a memory
      // space that has already been used up.
      spent = true;
    }
    if (!WriteFrame(1, VerdictToWire(v)) || spent) break;
    // Clearing alone would keep the capacity, and a large replay would go on counting against the
    // memory limit.
    replay.clear();
    replay.shrink_to_fit();
  }
  return 0;
}

}  // namespace xelto
