// Re-plays in a child process: a replay that crashes the game's core, or runs it out of memory
// or time, ends that child and never the server. Each worker keeps one child (the board's own
// program, started again with --verify-child), hands it a replay at a time over a socket pair and
// starts a new one when it died. The child's limits (setrlimit): processor time per re-play,
// address space, no core files, few files open, no new privileges; it dies with its parent.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "verify/Verify.h"

namespace xelto {

struct ChildLimits {
  int64_t cpuSeconds = 60;                 // processor time for one re-play
  int64_t memoryBytes = int64_t{1} << 30;  // the child's address space
  VerifyLimits verify;
};

class VerifyChild {
 public:
  // `program` is the board's own program file (the running one by default).
  VerifyChild(std::string dataDir, const ChildLimits& limits,
              std::string program = "/proc/self/exe");
  ~VerifyChild();
  VerifyChild(const VerifyChild&) = delete;
  VerifyChild& operator=(const VerifyChild&) = delete;

  // The verdict. When the child dies on a replay it is tried once more in a fresh child (the
  // first may have been killed from outside); a second death refuses the replay, saying how
  // the re-play ended. `died` tells the caller the child had to be replaced.
  Verdict Verify(std::string_view replay, bool* died = nullptr);
  // The child's process id, or -1 while there is none.
  pid_t Process() const { return pid_; }

 private:
  bool Start(std::string* error);
  void Stop();
  // False with how the child ended when it did not answer.
  bool Ask(std::string_view replay, std::string& answer, std::string* ended);

  std::string dataDir_;
  ChildLimits limits_;
  std::string program_;
  pid_t pid_ = -1;
  int fd_ = -1;  // our end of the socket pair: the child's standard input and output
};

// The child's side: `--verify-child --data DIR --parent PID ...`. Returns the exit status.
int VerifyChildMain(int argc, char** argv);

// The verdict as the child hands it back, and read again.
std::string VerdictToWire(const Verdict& v);
bool VerdictFromWire(std::string_view text, Verdict& v);

}  // namespace xelto
