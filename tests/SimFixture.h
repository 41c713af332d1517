// A whole-program run for scenario tests: a game folder of its own (settings, stage), the headless
// back end, and the trace in memory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/headless/HeadlessRun.h"
#include "frontends/headless/Trace.h"

namespace xelto::test {

inline std::string DefaultIni(int32_t rank = 1, const std::string& extra = "") {
  return "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=" + std::to_string(rank) + "\n" + extra;
}

// A temporary game folder that the test runs in. The pictures and sounds of the built game are
// linked in when present, so screenshots show the real art.
class GameFolder {
 public:
  GameFolder() {
    char tmpl[] = "/tmp/xelto-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ / "data");
    for (const char* sub : {"bmp", "wav"}) {
      const std::filesystem::path built = std::filesystem::path(XELTO_GAME_DIR) / sub;
      if (std::filesystem::exists(built))
        std::filesystem::create_directory_symlink(built, dir_ / sub);
    }
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~GameFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream f(dir_ / rel, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::filesystem::path Path(const std::string& rel) const { return dir_ / rel; }

 private:
  std::filesystem::path dir_, old_;
};

// Runs the program headless in a GameFolder and keeps the trace lines of every frame.
class Sim {
 public:
  // `setup` may add to the session's setup (a recorder, a replay) before the start.
  explicit Sim(const std::string& stage = "", const std::string& ini = DefaultIni(),
               const std::function<void(SessionSetup&)>& setup = {}) {
    folder.Write("Xelto.ini", ini);
    folder.Write("data/stage01.dat", stage);
    buf_ = open_memstream(&mem_, &memSize_);
    trace_ = std::make_unique<TraceWriter>(buf_);
    SessionSetup s{folder.Path("Xelto.ini").string()};
    if (setup) setup(s);
    run_ = std::make_unique<HeadlessRun>(std::move(s));
    started = run_->Start();
  }
  ~Sim() {
    std::fclose(buf_);
    std::free(mem_);
  }

  // Runs one frame; false when the program has ended.
  bool Step(InputState in = {}, std::vector<uint16_t> keys = {}) {
    FrameInput f{in, std::move(keys)};
    const bool ran = run_->Step(f);
    if (ran) trace_->Frame(run_->FramesRun(), World(), run_->Calls());
    return ran;
  }
  void Steps(int n, InputState in = {}) {
    for (int k = 0; k < n; ++k) Step(in);
  }
  void Finish() { run_->Finish(); }
  int64_t Frames() const { return run_->FramesRun(); }

  WorldState& World() { return run_->World(); }
  GameShell& Shell() { return run_->Shell(); }
  FrameSession& Session() { return run_->Session(); }
  GameObject& Obj(int32_t slot) { return World().objects[static_cast<size_t>(slot)]; }

  // Every trace line written so far, and only those that begin with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix = "") {
    std::fflush(buf_);
    std::vector<std::string> out;
    std::istringstream in(std::string(mem_, memSize_));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // The calls (E lines) made in frame `frame`.
  std::vector<std::string> Calls(int64_t frame) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : Lines()) {
      if (l[0] == 'F')
        in = l.rfind("F " + std::to_string(frame) + " ", 0) == 0;
      else if (in && l[0] == 'E')
        out.push_back(l.substr(2));
    }
    return out;
  }

  GameFolder folder;
  bool started = false;

 private:
  std::FILE* buf_ = nullptr;
  char* mem_ = nullptr;
  size_t memSize_ = 0;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<HeadlessRun> run_;
};

inline InputState Press(uint32_t buttons, int32_t sx = 0, int32_t sy = 0) {
  return {sx, sy, buttons};
}

}  // namespace xelto::test
