// What the board's tests share: a folder of their own, games recorded in the test itself (the
// committed clear, or a short game of any seed and rank), and the real xelto-board program run
// on 127.0.0.1.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/InputScript.h"
#include "files/ReplayFormat.h"
#include "frontends/headless/HeadlessRun.h"

extern char** environ;

namespace xelto::test {

class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/xelto-board-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& rel = "") const { return (dir_ / rel).string(); }
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream f(dir_ / rel, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path dir_;
};

// A game played from the title screen by `input` (the title's rank `rank`, the random seed
// `seed` when the game starts), recorded as the window records it; the recording ends with the
// input (or earlier, back at the title screen). Run from the game folder, as the tests are.
inline std::string RecordGame(const std::vector<FrameInput>& input, uint32_t seed = 0,
                              int32_t rank = 1) {
  TempFolder tmp;
  tmp.Write("Xelto.ini",
            "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=" + std::to_string(rank) + "\n");
  std::optional<Replay> first;
  SessionSetup setup(tmp.Path("Xelto.ini"));
  setup.saveHiScore = false;
  setup.onReplay = [&](const Replay& r) {
    if (!first) first = r;
  };
  HeadlessRun run(std::move(setup));
  if (!run.Start()) return {};
  run.World().seed = seed;
  for (const FrameInput& in : input) {
    if (!run.Running() || !run.Step(in)) break;
  }
  run.Finish();
  return first ? FormatReplay(*first) : std::string();
}

// A short game: fire on the title screen, then `frames` frames of random input.
inline std::string ShortGame(uint32_t inputSeed, int64_t frames = 400, uint32_t seed = 0,
                             int32_t rank = 1) {
  std::mt19937 random(inputSeed);
  std::vector<FrameInput> input;
  input.push_back({{0, 0, 1}, {}});
  for (int64_t k = 0; k < frames; ++k) {
    const auto r = random();
    input.push_back({{static_cast<int32_t>(r % 3) - 1, static_cast<int32_t>(r / 3 % 3) - 1,
                      static_cast<uint32_t>(r / 9 % 4)},
                     {}});
  }
  return RecordGame(input, seed, rank);
}

// The committed rank-3 clear (from rank setting 1), 103900 points.
inline std::string ClearGame() {
  std::vector<FrameInput> input;
  std::string why;
  if (!LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt", input,
                       &why)) {
    return {};
  }
  return RecordGame(input);
}

// Waits for `done` with a generous bound.
template <class F>
bool WaitFor(F done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The real xelto-board on 127.0.0.1 and a port of its own choice, its lines in a file; killed
// at the end.
class BoardProcess {
 public:
  explicit BoardProcess(std::vector<std::string> args) {
    log_ = dir_.Path("board.log");
    std::vector<std::string> all = {XELTO_BOARD_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                                    dir_.Path("board.db")};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn(&pid_, XELTO_BOARD_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
    WaitFor([&] {
      std::smatch m;
      const std::string text = Log();
      if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
      return port_ != 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0;
    });
  }
  ~BoardProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int Port() const { return port_; }
  std::string Log() const { return dir_.Read("board.log"); }

 private:
  TempFolder dir_;
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace xelto::test
