// ghost_bench: what the ghost of practice costs the window's frame. A practice game at rank 3
// from the stage's start is stepped as the window steps it (ShellGame::Frame: the rules, the
// picture, the shell's drawing over it), once with the ghost of the committed rank-3 clear
// (data/demo.xrp, kept as the player's best) beside it and once without, taking turns; the
// player's input is the clear's own from its middle, with unlimited ships. Also the start of
// practice at the boss, where the ghost is first run unseen up to that point. Each figure is the
// median of the rounds with its minimum and maximum.
//
// Run from the game folder: ../bench/ghost_bench [--frames=N] [--rounds=N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/Headless.h"
#include "files/InputScript.h"
#include "files/ReplayFolder.h"
#include "play/ShellGame.h"

namespace {

using namespace xelto;
using Clock = std::chrono::steady_clock;

struct BenchOptions {
  int frames = 3000;
  int rounds = 7;
};

BenchOptions ParseOptions(int argc, char** argv) {
  BenchOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--frames=")) o.frames = std::max(1, std::atoi(argv[i] + 9));
    if (a.starts_with("--rounds=")) o.rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  return o;
}

struct Figure {
  std::string name;
  std::vector<double> values;
  double Median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  void Print() const {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::printf("  %-50s %9.2f  (%.2f - %.2f)\n", name.c_str(), Median(), *lo, *hi);
  }
};

// The window's parts around a session, on headless devices.
struct Window {
  Window(const std::string& ini, const std::filesystem::path& replays) {
    SessionSetup setup{ini};
    setup.saveHiScore = false;
    session = std::make_unique<FrameSession>(devices, std::move(setup));
    if (!session->Start()) std::abort();
    game = std::make_unique<ShellGame>(
        *session, screens, shown, [](const Replay&) {}, replays, ReplayShelf::Mode::kCaller);
  }
  // Practice from the title through the practice menu, as the player starts it: at the stage's
  // start or the boss, with unlimited ships so that no game over ends it. How long the start
  // took, in milliseconds; negative when it did not start.
  double Practise(bool boss) {
    if (!screens.OfferKey(keycode::kF1 + 1)) return -1;
    Frame({});
    const auto move = [this](ScreenMove m) { screens.Handle({m, 0, -1}); };
    using M = ScreenMove;
    if (boss) move(M::Left);  // round to the last start point
    for (const M m : {M::Down, M::Down, M::Left, M::Left, M::Left, M::Up, M::Up, M::Up}) move(m);
    const auto t0 = Clock::now();
    move(M::Choose);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return game->Practising() && !screens.Active() ? ms : -1;
  }
  void Frame(const FrameInput& f) {
    FrameInput in = f;
    const ShellKeys keys = TakeShellKeys(in, true, 0, false);
    if (!game->Frame(in, keys)) std::abort();
  }

  HeadlessPlatform headless;
  ShellDisplay shown{headless.display};
  ScreenDisplay screenShown{shown};
  ScreenHost screens{screenShown};
  Platform devices{shown,          headless.input, headless.sound,
                   headless.music, headless.clock, headless.box};
  std::unique_ptr<FrameSession> session;
  std::unique_ptr<ShellGame> game;
};

}  // namespace

int main(int argc, char** argv) {
  const BenchOptions opt = ParseOptions(argc, argv);
  std::vector<FrameInput> clear;
  std::string error;
  if (!LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt", clear,
                       &error)) {
    std::fprintf(stderr, "ghost_bench: %s\n", error.c_str());
    return 1;
  }
  Replay demo;
  if (!LoadReplay("data/demo.xrp", demo, &error)) {
    std::fprintf(stderr, "ghost_bench: %s (run it from the game folder)\n", error.c_str());
    return 1;
  }
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("ghost_bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work / "none");
  const std::string ini = (work / "Xelto.ini").string();
  std::ofstream(ini) << "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=3\n";
  if (!SaveReplay(work / "best", demo, &error)) {
    std::fprintf(stderr, "ghost_bench: %s\n", error.c_str());
    return 1;
  }
  Figure plain{"practice frame, no ghost (us)", {}};
  Figure ghosted{"practice frame, with the ghost (us)", {}};
  Figure ratio{"with the ghost over without (ratio)", {}};
  Figure bossPlain{"practice start at the boss, no ghost (ms)", {}};
  Figure bossGhost{"practice start at the boss, with the ghost (ms)", {}};
  bool inStep = true;  // every ghost ran a frame for each frame of practice
  // A round's frames of practice from the stage's start, in fresh windows.
  const auto frames = [&](const std::filesystem::path& replays) {
    Window w(ini, replays);
    if (w.Practise(false) < 0) std::abort();
    const auto t0 = Clock::now();
    for (int k = 0; k < opt.frames; ++k) {
      w.Frame({clear[static_cast<size_t>(2000 + k) % clear.size()].state, {}});
    }
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / opt.frames;
    const Ghost* ghost = w.game->PracticeGhost();
    if (replays.filename() == "best" && (!ghost || ghost->Frames() != opt.frames)) inStep = false;
    return us;
  };
  const auto boss = [&](const std::filesystem::path& replays) {
    Window w(ini, replays);
    const double ms = w.Practise(true);
    if (ms < 0) std::abort();
    if (replays.filename() == "best" && !w.game->PracticeGhost()) inStep = false;
    return ms;
  };
  for (int round = 0; round < opt.rounds; ++round) {
    // Turns in both orders, so that neither always runs on a warmer machine.
    if (round % 2 == 0) {
      plain.values.push_back(frames(work / "none"));
      ghosted.values.push_back(frames(work / "best"));
    } else {
      ghosted.values.push_back(frames(work / "best"));
      plain.values.push_back(frames(work / "none"));
    }
    ratio.values.push_back(ghosted.values.back() / plain.values.back());
    bossPlain.values.push_back(boss(work / "none"));
    bossGhost.values.push_back(boss(work / "best"));
  }
  std::filesystem::remove_all(work);
  std::printf("Practice at rank 3, %d frames a round, %d rounds; median (min - max):\n", opt.frames,
              opt.rounds);
  for (const Figure* f : {&plain, &ghosted, &ratio, &bossPlain, &bossGhost}) f->Print();
  std::printf("  the ghosts: %s\n",
              inStep ? "a frame for each frame of practice, and at the boss" : "NOT IN STEP");
  return inStep ? 0 : 1;
}
