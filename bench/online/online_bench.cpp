// online_bench: does a slow score board hold up a frame? The committed rank-3 clear is played
// frame by frame at 60 Hz, each frame's step followed by the online play's update, as the
// window will run them, in two setups that take turns round by round:
//   none  no board set (the anchor)
//   slow  a board on 127.0.0.1 that answers every request after --delay seconds (5), with a
//         game sent as the play starts and others waiting in the outbox
// For each it prints the frame's work (step and update) as a median, 99th percentile and
// maximum, the frames that began more than 2 ms after their time, and how many results came.
// Each figure is the median of the rounds with its minimum and maximum.
//
// Run from the game folder: ../bench/online_bench [--seconds=S (15)] [--rounds=N (3)] [--delay=S]
// (15 s: the first game sent is answered after 5 s and its status after 10; the others queue.)
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/InputScript.h"
#include "frontends/headless/HeadlessRun.h"
#include "online/OnlinePlay.h"

namespace {

using namespace xelto;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
  double seconds = 15.0;
  int rounds = 3;
  double delay = 5.0;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--seconds=")) o.seconds = std::max(0.1, std::atof(argv[i] + 10));
    if (a.starts_with("--rounds=")) o.rounds = std::max(1, std::atoi(argv[i] + 9));
    if (a.starts_with("--delay=")) o.delay = std::max(0.0, std::atof(argv[i] + 8));
  }
  return o;
}

// A board that takes its time over every answer.
class SlowBoard {
 public:
  explicit SlowBoard(double delay) {
    const auto wait = std::chrono::duration<double>(delay);
    server_.Post("/v1/runs", [wait](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(wait);
      res.status = 202;
      res.set_content(R"({"id":"abcdefgh234567ab","status":"queued"})", "application/json");
    });
    server_.Get(
        "/v1/runs/abcdefgh234567ab", [wait](const httplib::Request&, httplib::Response& res) {
          std::this_thread::sleep_for(wait);
          res.set_content(R"({"id":"abcdefgh234567ab","status":"verified","player":"bench",)"
                          R"("score":1,"rank":1,"frames":1,"cleared":false,"seed":0,"place":1})",
                          "application/json");
        });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopped before its thread runs, the server would not know it and listen for ever.
    while (port_ > 0 && !server_.is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~SlowBoard() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

struct Figures {
  double median = 0, p99 = 0, most = 0;  // µs of a frame's work
  int64_t late = 0;                      // frames begun over 2 ms after their time
  int64_t frames = 0;
  int64_t results = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The clear at 60 Hz for `seconds`, with `online` updated after each frame.
Figures Play(const std::vector<FrameInput>& input, double seconds, OnlinePlay& online) {
  const std::string ini = "/tmp/online_bench." + std::to_string(::getpid()) + ".ini";
  {
    std::FILE* f = std::fopen(ini.c_str(), "w");
    if (f) {
      std::fputs("[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n", f);
      std::fclose(f);
    }
  }
  SessionSetup setup(ini);
  setup.saveHiScore = false;
  HeadlessRun run(std::move(setup));
  Figures out;
  if (!run.Start()) return out;
  const auto frame = std::chrono::nanoseconds(16'666'667);
  const auto t0 = Clock::now();
  const auto frames = static_cast<int64_t>(seconds * 60);
  std::vector<double> work;
  work.reserve(static_cast<size_t>(frames));
  for (int64_t k = 0; k < frames; ++k) {
    const auto due = t0 + k * frame;
    std::this_thread::sleep_until(due);
    const auto start = Clock::now();
    if (start - due > std::chrono::milliseconds(2)) ++out.late;
    const FrameInput& in = input[static_cast<size_t>(k) % input.size()];
    if (run.Running()) run.Step(in);
    online.Update();
    out.results += static_cast<int64_t>(online.TakeResults().size());
    work.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  run.Finish();
  std::remove(ini.c_str());
  out.frames = frames;
  out.median = Percentile(work, 0.5);
  out.p99 = Percentile(work, 0.99);
  out.most = *std::max_element(work.begin(), work.end());
  return out;
}

Replay AGame() {
  Replay r;
  r.frames = 1;
  r.input.Append({{0, 0, 1}, {}});
  return r;
}

Figures Round(const std::vector<FrameInput>& input, const Options& o, bool slow) {
  const fs::path dir = fs::temp_directory_path() / ("online_bench." + std::to_string(::getpid()));
  fs::remove_all(dir);
  OnlineSetup setup;
  setup.outbox = dir / "outbox";
  setup.settingsPath = (dir / "Xelto.ini").string();
  std::unique_ptr<SlowBoard> board;
  if (slow) {
    board = std::make_unique<SlowBoard>(o.delay);
    setup.settings.server = ServerAddress{false, "127.0.0.1", board->Port(), ""};
    setup.settings.name = "bench";
    setup.pollFirst = std::chrono::milliseconds(100);
    // Games of an earlier run, waiting.
    Outbox box(setup.outbox);
    for (int i = 0; i < 3; ++i) box.Put(AGame(), nullptr);
  }
  Figures f;
  {
    OnlinePlay online(setup);
    online.Begin();
    online.GameEnded(AGame(), std::nullopt);
    f = Play(input, o.seconds, online);
  }
  board.reset();
  fs::remove_all(dir);
  return f;
}

struct Spread {
  double median, lo, hi;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  std::vector<FrameInput> input;
  std::string why;
  if (!LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt", input,
                       &why) ||
      input.empty()) {
    std::fprintf(stderr, "online_bench: %s\n", why.c_str());
    return 1;
  }
  std::vector<Figures> none, slow;
  for (int r = 0; r < o.rounds; ++r) {
    none.push_back(Round(input, o, false));
    slow.push_back(Round(input, o, true));
  }
  std::printf("%d rounds of %.1f s at 60 Hz each; the slow board answers after %.1f s\n", o.rounds,
              o.seconds, o.delay);
  std::printf("%-6s %24s %24s %24s %12s %8s\n", "board", "work median us", "work p99 us",
              "work max us", "late frames", "results");
  for (const auto& [name, runs] : {std::pair{"none", &none}, std::pair{"slow", &slow}}) {
    std::vector<double> med, p99, most, late, results;
    for (const Figures& f : *runs) {
      med.push_back(f.median);
      p99.push_back(f.p99);
      most.push_back(f.most);
      late.push_back(static_cast<double>(f.late));
      results.push_back(static_cast<double>(f.results));
    }
    const auto show = [](const Spread& s) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f (%.1f - %.1f)", s.median, s.lo, s.hi);
      return std::string(buf);
    };
    std::printf("%-6s %24s %24s %24s %12s %8s\n", name, show(Of(med)).c_str(),
                show(Of(p99)).c_str(), show(Of(most)).c_str(), show(Of(late)).c_str(),
                show(Of(results)).c_str());
  }
  const double ratio = Of([&] {
                         std::vector<double> v;
                         for (size_t i = 0; i < slow.size(); ++i) {
                           v.push_back(slow[i].most / std::max(1.0, none[i].most));
                         }
                         return v;
                       }())
                           .median;
  std::printf("figure online_slow_over_none_max_work %.2f\n", ratio);
  return 0;
}
