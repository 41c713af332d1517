// xelto-sim's own parts around the frame session: its command line, the settings it plays, its
// input, and what it writes after each frame (the trace, the pictures) and at its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frontends/headless/HeadlessRun.h"
#include "frontends/headless/Trace.h"

namespace xelto {

struct SimShot {
  int64_t frame;
  std::string file;
};

struct SimOptions {
  int64_t frames = -1;
  std::string ini;
  std::string input;
  std::string trace;
  std::vector<SimShot> shots;
  bool timedemo = false;
  std::string replay;    // play this replay back instead of an input file
  std::string record;    // write the first game played as a replay file
  std::string practice;  // --practice stage|boss|N: a practice game from that start point
  int32_t rank = 0;      // --rank R: its rank (0: the settings')
};

// The arguments after the program's name; false when they are not a valid command line.
bool ParseSimOptions(std::span<char* const> args, SimOptions& opt);
// The usage lines, for a command line that could not be read.
const char* SimUsage();

class SimProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // Reads the replay or the input file, opens the trace and chooses the settings: without --ini
  // a Xelto.ini beside the program, else the shipped default settings, read-only. False with
  // the reason in `error` (the program then ends with status 2).
  bool Prepare(SimOptions opt, std::string* error);
  // The session's setup; taken once.
  SessionSetup TakeSetup() { return std::move(setup_); }

  // The number of frames to run: --frames, or the replay's own.
  int64_t Frames() const { return opt_.frames; }
  // The input of frame k (counted from 1): the input file's line, nothing past its end.
  const FrameInput& InputOf(int64_t k) const;

  // Runs frame k on `run`, timed; false when it did not run.
  bool Step(HeadlessRun& run, int64_t k);
  // After frame k ran and was checked: its trace and the pictures asked for.
  void Frame(HeadlessRun& run, int64_t k);
  // The end: says how far a replay was checked, ends the program, ends the trace; the status.
  int End(HeadlessRun& run);

 private:
  SimOptions opt_;
  SessionSetup setup_;
  std::vector<FrameInput> input_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned_{nullptr, &std::fclose};
  std::unique_ptr<TraceWriter> trace_;
  bool recorded_ = false;
  Clock::duration stepTime_{};
};

}  // namespace xelto
