// The score board's client: every request of the game to xelto-board, made on a thread of its own
// so that no frame ever waits on the network. A call only queues its request and returns at once
// a Pending answer, which the caller looks at once a frame (Ready, then Value or Failure); the
// requests go out one at a time, in the order they were made.
//
// Every request is bounded: the connection (5 s), each read and write (10 s) and the whole
// exchange (30 s, cut by a watchdog however slowly the server drips its bytes), and what is read
// of an answer (64 KB for a status, 512 KB for a board, 32 MB for a replay). https:// addresses
// go over TLS with the system's certificates (OpenSSL's default paths: SSL_CERT_FILE names
// another file), the server's certificate and name checked.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/OnlineSettings.h"
#include "files/ReplayFormat.h"
#include "online/BoardReplies.h"

namespace xelto {

// Why a request brought no answer to use.
struct OnlineFailure {
  enum class Kind {
    kUnreachable,  // no connection, or none within the time allowed: try again later
    kRefused,      // the board answered with an error status (`status`), its reason in `why`
    kBadAnswer,    // the board answered something it never sends
    kStopped,      // the client was closed before the answer came
    kUnreadable,   // the replay file to send cannot be read (gone, or over its limit)
  };
  Kind kind = Kind::kUnreachable;
  int32_t status = 0;  // the HTTP status of a refusal
  std::string why;     // printable ASCII, for a line or the player's screen
};

// An answer on its way. Written once by the client's thread; read by the caller once Ready().
template <class T>
class Pending {
 public:
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Once ready: the answer, or null when there is none (Failure says why).
  const T* Value() const { return Ready() && value_ ? &*value_ : nullptr; }
  const OnlineFailure& Failure() const { return failure_; }

  // The client's side: each called once, by its thread.
  void Settle(T value) {
    value_ = std::move(value);
    ready_.store(true, std::memory_order_release);
  }
  void Fail(OnlineFailure failure) {
    failure_ = std::move(failure);
    ready_.store(true, std::memory_order_release);
  }

 private:
  std::optional<T> value_;
  OnlineFailure failure_;
  std::atomic<bool> ready_{false};
};

template <class T>
using PendingAnswer = std::shared_ptr<const Pending<T>>;

// A replay downloaded from a board: its text, read as a replay (not yet re-played).
struct DownloadedReplay {
  std::string text;
  Replay replay;
};

struct ClientLimits {
  std::chrono::milliseconds connect{5'000};
  std::chrono::milliseconds readWrite{10'000};
  std::chrono::milliseconds whole{30'000};
};

class BoardClient {
 public:
  explicit BoardClient(ServerAddress server, ClientLimits limits = {});
  // Cuts the request under way (its answer and those still queued fail as kStopped) and ends the
  // thread; never waits more than about a second for it, even on a name lookup that hangs.
  ~BoardClient();
  BoardClient(const BoardClient&) = delete;
  BoardClient& operator=(const BoardClient&) = delete;

  // POST /v1/runs: the replay file at `path` (read when its turn comes, within the replay's
  // limit), sent zstd-compressed under the player's name, with the name's token once issued.
  PendingAnswer<SubmitReply> Submit(std::string path, std::string name, std::string token);
  // GET /v1/runs/ID.
  PendingAnswer<RunReply> Run(std::string id);
  // GET /v1/top: the best `n` (1..100) of a rank's board (0: all ranks), or of a day's board.
  PendingAnswer<TopReply> Top(int32_t rank, int32_t n, std::string day = "");
  // GET /v1/runs/ID/replay, taken as zstd and decoded within the replay's limit.
  PendingAnswer<DownloadedReplay> Download(std::string id);
  // GET /v1/daily: today's game on the board's clock, or the game of an earlier `date`.
  PendingAnswer<DailyReply> Daily(std::string date = "");

  const ServerAddress& Server() const;
  // Requests queued or under way.
  int32_t Waiting() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
};

}  // namespace xelto
