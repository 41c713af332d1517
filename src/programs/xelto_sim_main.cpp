// xelto-sim: the game without a window, a sound device or pacing. It runs the same start-up and
// frame step as the game and writes what happened as a text trace.
#include <cstdio>
#include <string>

#include "frontends/headless/SimProgram.h"

int main(int argc, char** argv) {
  using namespace xelto;
  SimOptions opt;
  if (!ParseSimOptions({argv + 1, argv + argc}, opt)) {
    std::fputs(SimUsage(), stderr);
    return 2;
  }
  SimProgram sim;
  std::string error;
  if (!sim.Prepare(std::move(opt), &error)) {
    std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
    return 2;
  }
  HeadlessRun run(sim.TakeSetup());
  if (!run.Start()) {
    run.Finish();
    return 1;
  }
  for (int64_t k = 1; k <= sim.Frames() && run.Running(); ++k) {
    if (!sim.Step(run, k)) break;
    sim.Frame(run, k);
  }
  return sim.End(run);
}
