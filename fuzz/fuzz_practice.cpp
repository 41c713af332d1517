// The practice start a replay asks for, on any stage: the first 28 bytes are a practice replay's
// start, lives, weapon, volleys, shots and counts (any values, not only those the replay reader
// lets through) and its rank, the rest a stage file (the game's own when it has none). The
// start is made in a headless run of the whole game, as the window, the theatre and xelto-sim
// make it. Properties: it never crashes or hangs; it is refused with a reason, or it leaves a
// game started with the ship under control and the lives and weapon asked for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "frontends/headless/HeadlessRun.h"
#include "practice/Practice.h"

namespace {

namespace fs = std::filesystem;

// The game's own stage, as the seed corpus has it.
const std::string& GameStage() {
  static const std::string text = [] {
    std::ifstream f(XELTO_FUZZ_STAGE, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }();
  return text;
}

// A game folder of its own (settings, and the stage of each input), entered for each input and
// left again: libFuzzer keeps its corpus by paths relative to where it started.
class InFolder {
 public:
  InFolder() : back_(fs::current_path()) { fs::current_path(Dir()); }
  ~InFolder() { fs::current_path(back_); }

 private:
  // Made once, removed when the fuzzer ends.
  struct Scratch {
    Scratch() {
      char tmpl[] = "/tmp/xelto-fuzz-practice-XXXXXX";
      path = ::mkdtemp(tmpl);
      fs::create_directories(path / "data");
      std::ofstream(path / "Xelto.ini") << "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n";
    }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    fs::path path;
  };
  static const fs::path& Dir() {
    static const Scratch dir;
    return dir.path;
  }
  fs::path back_;
};

int32_t Field(const uint8_t* data, size_t i) {
  uint32_t v = 0;
  std::memcpy(&v, data + 4 * i, 4);
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kFields = 8;
  if (size < 4 * kFields) return 0;
  const InFolder in;
  const std::string stage(reinterpret_cast<const char*>(data) + 4 * kFields, size - 4 * kFields);
  std::ofstream("data/stage01.dat", std::ios::binary | std::ios::trunc)
      << (stage.empty() ? GameStage() : stage);

  xelto::Replay r;
  r.rank = Field(data, 7);
  r.practice = xelto::ReplayPractice{Field(data, 0), Field(data, 1), Field(data, 2), Field(data, 3),
                                     Field(data, 4), Field(data, 5), Field(data, 6)};
  xelto::HeadlessRun run("Xelto.ini");
  if (!run.Start()) return 0;  // a stage the game refuses
  const auto start = xelto::PracticePlaybackStart(r);
  FUZZ_CHECK(static_cast<bool>(start));
  std::string error;
  if (!start(run.Session(), &error)) {
    FUZZ_CHECK(error.starts_with("the practice replay's start: "));
    FUZZ_CHECK(run.Session().Running());
    return 0;
  }
  const xelto::WorldState& w = run.World();
  FUZZ_CHECK(w.state == xelto::kStateStart || w.state == xelto::kStatePlay);
  FUZZ_CHECK(w.rank == r.rank);
  const xelto::GameObject& ship = w.objects[0];
  FUZZ_CHECK(ship.Used != 0);
  FUZZ_CHECK(ship.Cnt6 == r.practice->weapon && ship.Cnt3 == r.practice->volleys &&
             ship.Cnt7 == r.practice->shots);
  if (r.practice->lives != 0) FUZZ_CHECK(w.shipsLeft == r.practice->lives);
  // The game plays on from there.
  for (int k = 0; k < 60 && run.Running(); ++k) run.Step({});
  return 0;
}
