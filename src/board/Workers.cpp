#include "board/Workers.h"

#include <chrono>

#include "board/Log.h"
#include "board/ReplayCodec.h"
#include "board/Secrets.h"

namespace xelto {

Workers::Workers(Store& store, const BoardClock& clock, WorkerSettings settings)
    : store_(store), clock_(clock), s_(std::move(settings)), process_(RandomHex(8) + "-") {}

Workers::~Workers() { Stop(); }

void Workers::Start() {
  if (s_.count <= 0) return;
  for (int n = 0; n < s_.count; ++n) threads_.emplace_back([this, n] { Loop(n); });
  threads_.emplace_back([this] { Renew(); });
}

// A re-play may take longer than a lease: the leases of the runs in hand are renewed while this
// process lives. A run given up (its result could not be written) is in hand no more: its lease
// runs out and another worker takes it.
void Workers::Renew() {
  while (Sleep(s_.leaseMs / 4)) {
    std::vector<std::string> leases;
    {
      std::lock_guard lock(mutex_);
      leases.assign(inHand_.begin(), inHand_.end());
    }
    for (const std::string& token : leases) {
      try {
        store_.Renew(token, clock_.NowMs() + s_.leaseMs);
      } catch (const DbError&) {
        // Said by the workers; the lease runs on until the database answers again.
      }
    }
  }
}

void Workers::Hold(const std::string& token, bool on) {
  std::lock_guard lock(mutex_);
  if (on) {
    inHand_.insert(token);
  } else {
    inHand_.erase(token);
  }
}

void Workers::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++arrivals_;
  }
  // Every idle worker looks (the first to claim the run has it); one woken alone might be
  // the lease renewer, which waits on the same condition for time alone.
  wake_.notify_all();
}

void Workers::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

uint64_t Workers::Arrivals() {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

// Waits for an arrival after the `seen`-th (counted before the queue was found empty, so that one
// in between is not missed), the end, or `ms`; false once stopping.
bool Workers::Idle(int64_t ms, uint64_t seen) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_ || arrivals_ != seen; });
  return !stop_;
}

// Waits for the end or `ms`; false once stopping.
bool Workers::Sleep(int64_t ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; });
  return !stop_;
}

RunResult Workers::Prove(VerifyChild& child, const Job& job) {
  RunResult r;
  if (job.attempts > Store::kMaxAttempts) {
    r.reason = "the re-play was cut short " + std::to_string(job.attempts - 1) +
               " times (its worker stopped): given up";
    return r;
  }
  std::string why;
  const auto replay = ZstdDecode(job.replay, s_.limits.verify.maxBytes, &why);
  if (!replay) {
    r.reason = "the kept replay cannot be read: " + why;
    return r;
  }
  bool died = false;
  const Verdict v = child.Verify(*replay, &died);
  if (died) BoardLog("run %s: the re-play's process ended and was started again", job.id.c_str());
  JudgeContext c = s_.judge;
  c.arrivedDay = job.day;
  return Judge(v, c);
}

void Workers::Loop(int n) {
  VerifyChild child(s_.dataDir, s_.limits, s_.program);
  bool failing = false;  // one line when the database stops answering, one when it is back
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    const uint64_t seen = Arrivals();
    std::optional<Job> job;
    try {
      job = store_.Claim(clock_.NowMs(), s_.leaseMs, process_ + RandomHex(8));
      if (failing) BoardLog("worker %d: the database answers again", n);
      failing = false;
    } catch (const DbError& e) {
      if (!failing) BoardLog("worker %d: %s", n, e.what());
      failing = true;
      if (!Sleep(1000)) return;
      continue;
    }
    if (!job) {
      if (!Idle(s_.idleMs, seen)) return;
      continue;
    }
    Hold(job->token, true);
    const RunResult result = Prove(child, *job);
    // A database that is away for a moment is tried again; after that the lease ends and the
    // run goes to another worker (or to this one, after a restart).
    for (int attempt = 1; attempt <= 5; ++attempt) {
      try {
        store_.Finish(*job, result, clock_.NowMs());
        ++finished_;
        break;
      } catch (const DbError& e) {
        BoardLog("run %s: the result could not be written (%s)", job->id.c_str(), e.what());
        if (!Sleep(1000 * attempt)) return;
      }
    }
    Hold(job->token, false);
  }
}

}  // namespace xelto
