// The hi score under faults: a read-only settings file or folder, a full disk, a writer killed at
// any moment, a settings path that is a folder or a link. Whenever the new file cannot be written
// whole the old one stays as it was, and the player is told on standard error. A folder that
// takes no new file, with the file itself writable, gets the score written into the file in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <algorithm>
#include <random>
#include <string>

#include "FaultKit.h"
#include "files/IniFile.h"
#include "frontends/headless/HeadlessRun.h"

namespace xelto {
namespace {

using namespace xelto::test;

constexpr const char* kSaveWarning = "the hi score could not be saved to";
constexpr const char* kInPlaceWarning = "was rewritten in place";

// A settings file big enough that a write cut short or interrupted would show.
std::string Settings(const std::string& his) {
  return "[disp]\nfullscreen=off\n[button]\nshot=0\ndash=1\n; " + std::string(48 * 1024, '=') +
         "\n[env]\nhis=" + his + "\ngamelv=1\n";
}

// A game folder with an empty stage and the settings; the pictures may be missing.
void MakeGameFolder(const fs::path& dir, const std::string& ini) {
  fs::create_directories(dir / "data");
  Spit(dir / "data/stage01.dat", "");
  Spit(dir / "Xelto.ini", ini);
}

// The whole program in the child: start-up, one frame, and the end with `hiScore` reached.
int PlayAndQuit(const fs::path& folder, int32_t hiScore) {
  std::error_code ec;
  fs::current_path(folder, ec);
  if (ec) return 3;
  HeadlessRun run((folder / "Xelto.ini").string());
  if (!run.Start()) return 2;
  run.Step({});
  run.World().hiScore = hiScore;
  run.Finish();
  return 0;
}

// ---- Faults that must leave the old file and tell the player -------------------------------

struct Fault {
  const char* name;
  // Puts the fault in place around the game folder `game`; returns why it cannot be made here,
  // or "" when it is in place.
  std::string (*make)(ScratchDir& dir, const fs::path& game, ChildOptions& opt);
};

bool IsRoot() { return ::geteuid() == 0; }

const Fault kFaults[] = {
    {"file mode 0444",
     [](ScratchDir&, const fs::path& game, ChildOptions& opt) -> std::string {
       ::chmod((game / "Xelto.ini").c_str(), 0444);
       opt.asNobody = IsRoot();  // root ignores the mode bits
       return "";
     }},
    {"immutable file",
     [](ScratchDir&, const fs::path& game, ChildOptions&) -> std::string {
       return SetImmutable(game / "Xelto.ini", true) ? "" : "no immutable flag here";
     }},
    {"full disk",
     [](ScratchDir&, const fs::path& game, ChildOptions&) -> std::string {
       // The game folder sits on a tiny file system, filled up to the last block.
       std::ofstream fill(game / "filler", std::ios::binary);
       const std::string block(4096, 'x');
       for (int i = 0; i < 1024 && fill.write(block.data(), block.size()); ++i) fill.flush();
       return "";
     }},
    {"file size limit",
     [](ScratchDir&, const fs::path&, ChildOptions& opt) -> std::string {
       opt.fileSizeLimit = 16 * 1024;  // below the settings file, above what goes to stderr
       return "";
     }},
};

class HiScoreFault : public ::testing::TestWithParam<Fault> {};

TEST_P(HiScoreFault, OldFileStaysAndThePlayerIsTold) {
  const Fault& fault = GetParam();
  ScratchDir dir;
  const bool tiny = std::string(fault.name) == "full disk";
  if (tiny && !dir.MountTiny("game", 128 * 1024)) GTEST_SKIP() << "cannot mount a tmpfs here";
  const fs::path game = dir / "game";
  const std::string before = Settings("500");
  MakeGameFolder(game, before);
  ChildOptions opt;
  if (const std::string why = fault.make(dir, game, opt); !why.empty()) GTEST_SKIP() << why;

  const ChildResult r = RunChild(opt, [&] { return PlayAndQuit(game, 123456); });

  SetImmutable(game, false);
  SetImmutable(game / "Xelto.ini", false);
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_EQ(Slurp(game / "Xelto.ini"), before);
  const auto told = LinesWith(r.stderrText, kSaveWarning);
  ASSERT_EQ(told.size(), 1u) << r.stderrText;
  EXPECT_NE(told[0].find((game / "Xelto.ini").string()), std::string::npos) << told[0];
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data", "filler"}), std::vector<std::string>{});
  std::printf("%s: %s\n", fault.name, told[0].c_str());
}

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
  std::string n = info.param.name;
  for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Faults, HiScoreFault, ::testing::ValuesIn(kFaults), FaultName);

// ---- A folder that takes no new file: written in place --------------------------------------

const Fault kClosedFolders[] = {
    {"folder mode 0555",
     [](ScratchDir&, const fs::path& game, ChildOptions& opt) -> std::string {
       if (IsRoot()) {
         // Root ignores the mode bits; nobody owns the file (so may write it), not the folder.
         if (::chown((game / "Xelto.ini").c_str(), kNobody, kNoGroup) != 0) return "cannot chown";
         opt.asNobody = true;
       }
       ::chmod(game.c_str(), 0555);
       return "";
     }},
    {"immutable folder",
     [](ScratchDir&, const fs::path& game, ChildOptions&) -> std::string {
       return SetImmutable(game, true) ? "" : "no immutable flag here";
     }},
};

class HiScoreClosedFolder : public ::testing::TestWithParam<Fault> {};

TEST_P(HiScoreClosedFolder, ScoreIsWrittenInPlaceWithOneWarning) {
  const Fault& fault = GetParam();
  ScratchDir dir;
  const fs::path game = dir / "game";
  MakeGameFolder(game, Settings("500"));
  ChildOptions opt;
  if (const std::string why = fault.make(dir, game, opt); !why.empty()) GTEST_SKIP() << why;

  const ChildResult r = RunChild(opt, [&] { return PlayAndQuit(game, 123456); });

  SetImmutable(game, false);
  ::chmod(game.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_EQ(Slurp(game / "Xelto.ini"), Settings("123456"));
  EXPECT_TRUE(LinesWith(r.stderrText, kSaveWarning).empty()) << r.stderrText;
  const auto told = LinesWith(r.stderrText, kInPlaceWarning);
  ASSERT_EQ(told.size(), 1u) << r.stderrText;
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data"}), std::vector<std::string>{});
  std::printf("%s: %s\n", fault.name, told[0].c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, HiScoreClosedFolder, ::testing::ValuesIn(kClosedFolders),
                         FaultName);

// Without the fault the same run saves (as the same user), so the cases above fail for the fault
// alone.
TEST(HiScoreSaved, SameRunWithoutAFaultSaves) {
  ScratchDir dir;
  const fs::path game = dir / "game";
  MakeGameFolder(game, Settings("500"));
  if (IsRoot()) {
    for (const fs::path& p : {game, game / "Xelto.ini"})
      ASSERT_EQ(::chown(p.c_str(), kNobody, kNoGroup), 0);
  }
  const ChildResult r = RunChild({.asNobody = IsRoot()}, [&] { return PlayAndQuit(game, 123456); });
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_EQ(Slurp(game / "Xelto.ini"), Settings("123456"));
  EXPECT_TRUE(LinesWith(r.stderrText, kSaveWarning).empty()) << r.stderrText;
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data"}), std::vector<std::string>{});
}

// ---- The settings path is something else ---------------------------------------------------

TEST(HiScorePath, AFolderInPlaceOfTheFileStopsTheStartAndIsNotTouched) {
  ScratchDir dir;
  const fs::path game = dir / "game";
  MakeGameFolder(game, "");
  fs::remove(game / "Xelto.ini");
  fs::create_directory(game / "Xelto.ini");
  Spit(game / "Xelto.ini" / "inside", "x");

  const ChildResult r = RunChild({}, [&] { return PlayAndQuit(game, 99); });
  EXPECT_EQ(r.status, 2) << r.stderrText;  // start-up stopped, saying why
  EXPECT_EQ(LinesWith(r.stderrText, "Xelto.ini: a folder, not a file").size(), 1u) << r.stderrText;
  EXPECT_TRUE(LinesWith(r.stderrText, kSaveWarning).empty()) << r.stderrText;
  EXPECT_TRUE(fs::is_directory(game / "Xelto.ini"));
  EXPECT_EQ(Slurp(game / "Xelto.ini" / "inside"), "x");
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data"}), std::vector<std::string>{});
}

TEST(HiScorePath, ALinkToElsewhereSavesIntoItsTargetAndStaysALink) {
  ScratchDir dir;
  const fs::path game = dir / "game";
  MakeGameFolder(game, "");
  fs::create_directory(dir / "saves");
  Spit(dir / "saves/real.ini", Settings("500"));
  fs::remove(game / "Xelto.ini");
  fs::create_symlink("../saves/real.ini", game / "Xelto.ini");

  const ChildResult r = RunChild({}, [&] { return PlayAndQuit(game, 777); });
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_TRUE(fs::is_symlink(game / "Xelto.ini"));
  EXPECT_EQ(fs::read_symlink(game / "Xelto.ini"), "../saves/real.ini");
  EXPECT_EQ(Slurp(dir / "saves/real.ini"), Settings("777"));
  EXPECT_TRUE(LinesWith(r.stderrText, kSaveWarning).empty()) << r.stderrText;
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data"}), std::vector<std::string>{});
  EXPECT_EQ(StrayFiles(dir / "saves", {"real.ini"}), std::vector<std::string>{});
}

// ---- The real program ------------------------------------------------------------------------

// xelto-sim in a folder that takes no new file: the hi score it reached is written in place.
TEST(HiScoreSim, ReadOnlyFolderThroughXeltoSim) {
  ScratchDir dir;
  const fs::path game = dir / "game";
  MakeGameFolder(game, Settings("42"));
  ChildOptions opt;
  if (IsRoot()) {
    if (!SetImmutable(game, true)) GTEST_SKIP() << "no immutable flag here";
  } else {
    ::chmod(game.c_str(), 0555);
  }
  const std::string ini = (game / "Xelto.ini").string();
  const ChildResult r = RunChild(opt, [&] {
    if (::chdir(game.c_str()) != 0) return 3;
    ::execl(XELTO_SIM, XELTO_SIM, "--frames", "5", "--ini", ini.c_str(),
            static_cast<char*>(nullptr));
    return 4;
  });
  SetImmutable(game, false);
  ::chmod(game.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_EQ(Slurp(game / "Xelto.ini"), Settings("42"));
  EXPECT_TRUE(LinesWith(r.stderrText, kSaveWarning).empty()) << r.stderrText;
  EXPECT_EQ(LinesWith(r.stderrText, kInPlaceWarning).size(), 1u) << r.stderrText;
  EXPECT_EQ(StrayFiles(game, {"Xelto.ini", "data"}), std::vector<std::string>{});
}

// ---- A writer killed at any moment -----------------------------------------------------------

// Writers that keep saving ever longer hi scores are killed after random short times. After each
// kill the file is one whole version: never a mixture, never cut short. A killed writer may leave
// its temporary file behind; no more than one per kill.
TEST(HiScoreKilled, FileIsAlwaysOneWholeVersion) {
  ScratchDir dir;
  const fs::path file = dir / "Xelto.ini";
  Spit(file, Settings("0"));
  constexpr int kKills = 150;
  std::mt19937 rng(20261218);
  int interrupted = 0;  // kills that found the writer between two saves or inside one
  std::string last = Settings("0");
  for (int k = 0; k < kKills; ++k) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      IniFile ini(file.string());
      // The clock starts once the writer is about to save, so the kills fall across the saves.
      [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
      for (int64_t v = 1;; v = v * 3 + 1) {
        if (v > 1000000000000LL) v = 1;
        ini.WriteString("env", "his", std::to_string(v), nullptr);
      }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 6000)(rng));
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st));
    const std::string now = Slurp(file);
    const size_t at = now.find("\nhis=");
    ASSERT_NE(at, std::string::npos) << "kill " << k;
    const size_t end = now.find('\n', at + 5);
    ASSERT_NE(end, std::string::npos) << "kill " << k;
    const std::string value = now.substr(at + 5, end - at - 5);
    ASSERT_EQ(now, Settings(value)) << "kill " << k << ": the file is not one whole version";
    if (now != last) ++interrupted;
    last = now;
  }
  const auto stray = StrayFiles(dir.path(), {"Xelto.ini"});
  EXPECT_LE(stray.size(), static_cast<size_t>(kKills));
  for (const std::string& s : stray) EXPECT_EQ(s.rfind(".Xelto.ini.", 0), 0u) << s;
  std::printf("%d kills, the file changed between %d of them, %zu temporary files left behind\n",
              kKills, interrupted, stray.size());
  // The next save works with the leftovers there and clears them away: no writer holds them.
  IniFile ini(file.string());
  std::string error;
  EXPECT_TRUE(ini.WriteString("env", "his", "5", &error)) << error;
  EXPECT_EQ(Slurp(file), Settings("5"));
  EXPECT_EQ(StrayFiles(dir.path(), {"Xelto.ini"}), std::vector<std::string>{});
}

// Temporary files of saves killed before their rename are cleared away by the next save, old or
// fresh; one that a writer holds (its lock taken, as a running writer has it) and files that
// only look alike stay.
TEST(HiScoreKilled, DeadWritersLeftoversAreClearedByTheNextSave) {
  ScratchDir dir;
  const fs::path file = dir / "Xelto.ini";
  Spit(file, Settings("0"));
  const std::vector<std::string> dead = {".Xelto.ini.a1B2c3", ".Xelto.ini.zzzzzz",
                                         ".Xelto.ini.fresh1"};
  const std::vector<std::string> keep = {".Xelto.ini.held12", ".Xelto.ini.toolong7",
                                         ".Other.ini.a1B2c3", "Xelto.ini.a1B2c3",
                                         ".Xelto.ini.a-b_c3"};
  const timespec longAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  for (const std::string& n : dead) {
    Spit(dir / n, "[env]\nhis=");
    if (n != ".Xelto.ini.fresh1") {
      ASSERT_EQ(::utimensat(AT_FDCWD, (dir / n).c_str(), longAgo, 0), 0);
    }
  }
  for (const std::string& n : keep) Spit(dir / n, "x");
  const int held = ::open((dir / ".Xelto.ini.held12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  IniFile ini(file.string());
  std::string error;
  ASSERT_TRUE(ini.WriteString("env", "his", "9", &error)) << error;
  auto left = StrayFiles(dir.path(), {"Xelto.ini"});
  std::sort(left.begin(), left.end());
  auto expected = keep;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  // Let go by its writer, it is a dead one's too.
  ::close(held);
  ASSERT_TRUE(ini.WriteString("env", "his", "10", &error)) << error;
  EXPECT_FALSE(fs::exists(dir / ".Xelto.ini.held12"));
}

}  // namespace
}  // namespace xelto
