// verify_bench: how many replays of the committed rank-3 clear (data/demo.xrp) the verifier
// proves a second with 1, 4 and all of the machine's cores, side by side in one run with its
// anchor: the same replay played back as `xelto-sim --replay` plays it (with the drawing), in
// this process and as the program itself. Rounds take turns; each figure is the median of the
// rounds with its minimum and maximum.
//
// Run from the game folder: ../bench/verify_bench [--seconds=S] [--rounds=N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontends/headless/HeadlessRun.h"
#include "verify/Verify.h"

namespace {

using namespace xelto;
using Clock = std::chrono::steady_clock;

struct Options {
  double seconds = 2.0;
  int rounds = 5;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--seconds=")) o.seconds = std::atof(argv[i] + 10);
    if (a.starts_with("--rounds=")) o.rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  return o;
}

// Runs `work` on `threads` threads for about `seconds`; how many it finished a second.
template <class Work>
double PerSecond(int threads, double seconds, const Work& work) {
  std::atomic<int64_t> done{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  const auto t0 = Clock::now();
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        work();
        done.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& t : pool) t.join();
  return static_cast<double>(done) / std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Figure {
  std::string name;
  std::vector<double> values;
  void Print() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    std::printf("  %-52s %9.1f  (%.1f - %.1f)\n", name.c_str(), v[v.size() / 2], v.front(),
                v.back());
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options opt = ParseOptions(argc, argv);
  std::ifstream f("data/demo.xrp", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string bytes = ss.str();
  std::string error;
  const auto verifier = Verifier::Open(".", &error);
  Replay replay;
  if (!verifier || !ParseReplay(bytes, replay, &error)) {
    std::fprintf(stderr, "verify_bench: %s (run it from the game folder)\n", error.c_str());
    return 1;
  }
  if (!verifier->Verify(bytes).ok()) {
    std::fprintf(stderr, "verify_bench: the clear is not proven here\n");
    return 1;
  }
  const char* ini = "/tmp/verify_bench.ini";
  std::ofstream(ini) << "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n";
  // The anchor: the replay played back with its pictures, as xelto-sim --replay plays it.
  auto playedBack = [&] {
    SessionSetup setup{ini};
    setup.saveHiScore = false;
    setup.playback = replay;
    HeadlessRun run(std::move(setup));
    if (!run.Start()) std::abort();
    while (run.Step({})) {
    }
  };
  auto program = [&] {
    const std::string command =
        "./xelto-sim --replay data/demo.xrp --ini " + std::string(ini) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::abort();
  };
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> cores = {1, 4, all};
  cores.erase(std::unique(cores.begin(), cores.end()), cores.end());
  std::vector<Figure> figures;
  figures.reserve(cores.size() + 3);  // and the three below
  for (int n : cores)
    figures.push_back({"verifications a second, " + std::to_string(n) + " cores", {}});
  figures.push_back({"play-backs with pictures a second, 1 core (in process)", {}});
  figures.push_back({"xelto-sim --replay runs a second, 1 core (the program)", {}});
  figures.push_back({"verifier over in-process play-back, 1 core (ratio)", {}});
  for (int round = 0; round < opt.rounds; ++round) {
    for (size_t i = 0; i < cores.size(); ++i) {
      figures[i].values.push_back(
          PerSecond(cores[i], opt.seconds, [&] { (void)verifier->Verify(bytes); }));
    }
    const double anchor = PerSecond(1, opt.seconds, playedBack);
    figures[cores.size()].values.push_back(anchor);
    figures[cores.size() + 1].values.push_back(PerSecond(1, opt.seconds, program));
    figures[cores.size() + 2].values.push_back(figures[0].values.back() / anchor);
  }
  std::remove(ini);
  std::printf("The rank-3 clear (%lld frames), %d rounds of %.1f s; median (min - max):\n",
              static_cast<long long>(replay.frames), opt.rounds, opt.seconds);
  for (const Figure& fig : figures) fig.Print();
  return 0;
}
