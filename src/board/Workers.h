// The verification workers: each takes the oldest waiting run from the queue in the database,
// re-plays it in its own child process, judges it by the board's rules and writes the result.
// They keep nothing of their own: any number of them, in any number of processes, share one
// PostgreSQL (a run is held by one worker for its lease; a worker that died lets it go when the
// lease ends).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/Daily.h"
#include "board/Judge.h"
#include "board/Store.h"
#include "board/VerifyChild.h"

namespace xelto {

struct WorkerSettings {
  int count = 1;
  std::string dataDir;
  std::string program = "/proc/self/exe";  // the board's program, for the child processes
  ChildLimits limits;
  JudgeContext judge;        // the server's rules, stage and key (the day is each run's)
  int64_t leaseMs = 20'000;  // renewed while the process lives; then its runs go to another
  int64_t idleMs = 250;      // how often an idle worker looks at the queue
};

class Workers {
 public:
  Workers(Store& store, const BoardClock& clock, WorkerSettings settings);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Start();
  // A run has arrived: an idle worker looks at once.
  void Wake();
  // Each worker finishes the run in hand; the child processes end.
  void Stop();
  int64_t Finished() const { return finished_; }

 private:
  void Loop(int n);
  void Renew();
  void Hold(const std::string& token, bool on);
  RunResult Prove(VerifyChild& child, const Job& job);
  uint64_t Arrivals();
  bool Idle(int64_t ms, uint64_t seen);
  bool Sleep(int64_t ms);

  Store& store_;
  const BoardClock& clock_;
  WorkerSettings s_;
  std::string process_;           // the start of this process's lease tokens
  std::set<std::string> inHand_;  // the leases of the runs being re-played now
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t arrivals_ = 0;
  bool stop_ = false;
  std::atomic<int64_t> finished_{0};
};

}  // namespace xelto
