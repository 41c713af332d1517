// xelto-sim as a program: its options, its trace, its pictures and its start-up errors, run from
// the built game folder with the real stage.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Replays.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    }
    return v;
  }
};

class SimBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/xelto-sim-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Ini(int rank = 1) {
    return File("Xelto.ini",
                "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=" + std::to_string(rank) + "\n");
  }
  Result Run(const std::string& args) {
    const std::string out = (dir_ / "out.txt").string(), err = (dir_ / "err.txt").string();
    const std::string cmd = std::string(XELTO_SIM) + " " + args + " >" + out + " 2>" + err;
    Result r;
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(SimBinary, TenFramesTraceAndAPicture) {
  const std::string png = (dir_ / "f.png").string();
  const Result r = Run("--ini " + Ini() + " --frames 10 --trace - --shot 10:" + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines("F ").size(), 10u);
  EXPECT_EQ(r.lines("END").back(), "END 10");
  EXPECT_EQ(r.lines("E ").size(), 10u);  // the title screen stops the music every frame
  const std::string bytes = Slurp(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The IHDR chunk holds the size, big-endian.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 320u);
  EXPECT_EQ(be32(20), 240u);
}

TEST_F(SimBinary, StartUpErrorRunsNoFrameAndLeavesTheHiScore) {
  const std::string ini = File("Xelto.ini", "[button]\nshot=fire\n[env]\nhis=999\n");
  const Result r = Run("--ini " + ini + " --frames 10 --trace -");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "xelto-sim: 'fire' は整数ではありません\n" + ini +
                       " [button] shot: 'fire' is not a whole number\n");
  EXPECT_TRUE(r.lines("F ").empty());
  EXPECT_EQ(Slurp(ini), "[button]\nshot=fire\n[env]\nhis=999\n");
}

TEST_F(SimBinary, EscTwiceEndsTheRunAndWritesTheHiScore) {
  const std::string ini = File("Xelto.ini", "[button]\nshot=0\ndash=1\n[env]\nhis=77\ngamelv=1\n");
  const std::string input = File("in.txt", "# pause, then quit\n0 0 0 27\n0 0 0\n0 0 0 27\n");
  const Result r = Run("--ini " + ini + " --input " + input + " --frames 50 --trace -");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines("F ").size(), 2u);
  EXPECT_EQ(r.lines("END").back(), "END 2");
  EXPECT_EQ(Slurp(ini), "[button]\nshot=0\ndash=1\n[env]\nhis=77\ngamelv=1\n");
}

TEST_F(SimBinary, MalformedInputFileIsRefused) {
  const std::string input = File("in.txt", "0 0 1\n2 0 1\n");
  const Result r = Run("--ini " + Ini() + " --input " + input + " --frames 5");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

TEST_F(SimBinary, TimedemoReportsItsRate) {
  const Result r = Run("--ini " + Ini() + " --frames 100 --timedemo");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("timedemo: 100 frames in "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" fps"), std::string::npos);
}

}  // namespace

namespace {

// The committed clears, found by the search bot: each plays from start-up through the boss,
// "STAGE1 CLEAR", "GAME  OVER" and back to the title screen.
class StageClear : public SimBinary, public ::testing::WithParamInterface<int> {};

TEST_P(StageClear, ReplaysThroughTheBossToTheTitle) {
  const int rank = GetParam();
  const std::string input =
      std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank" + std::to_string(rank) + ".txt";
  const Result r = Run("--ini " + Ini(1) + " --input " + input + " --frames 12500 --trace -");
  ASSERT_EQ(r.status, 0) << r.err;
  // The states the frames end in, run-length encoded.
  std::vector<std::pair<int, int>> runs;
  int bossSeen = 0, lastScore = 0;
  for (const std::string& l : r.lines("")) {
    if (l.rfind("F ", 0) == 0) {
      int frame, state, cnt, score, hi, left, rk;
      std::sscanf(l.c_str(), "F %d %d %d %d %d %d %d", &frame, &state, &cnt, &score, &hi, &left,
                  &rk);
      if (runs.empty() || runs.back().first != state) runs.push_back({state, 0});
      ++runs.back().second;
      lastScore = score;
      if (frame > 10) {
        EXPECT_EQ(rk, rank);
      }
    } else if (l.rfind("O ", 0) == 0 && l.find(" 29 ", 1) == l.find(' ', 2)) {
      ++bossSeen;
    }
  }
  ASSERT_GE(runs.size(), 5u);
  const size_t n = runs.size();
  EXPECT_EQ(runs[n - 4].first, 2);
  EXPECT_EQ(runs[n - 3], (std::pair{4, 360}));
  EXPECT_EQ(runs[n - 2], (std::pair{3, 601}));
  EXPECT_EQ(runs[n - 1].first, 0);
  EXPECT_GT(bossSeen, 100);
  EXPECT_GT(lastScore, 10000);
  // The closing music was started by the boss's end.
  EXPECT_NE(r.out.find("E play odn203 0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ranks, StageClear, ::testing::Values(1, 3),
                         [](const auto& info) { return "Rank" + std::to_string(info.param); });

// --record replaces its file as the settings file is replaced: through a link, which stays a
// link, keeping the file's permissions; a pipe in its place is refused, not written into.
TEST_F(SimBinary, RecordReplacesItsFileThroughALinkKeepingItsMode) {
  const std::string input = File("start.txt", "0 0 1\n");
  fs::create_directory(dir_ / "kept");
  const fs::path target = dir_ / "kept" / "game.xrp", link = dir_ / "game.xrp";
  File("kept/game.xrp", "an older replay");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("kept/game.xrp", link);
  const Result r =
      Run("--ini " + Ini() + " --input " + input + " --frames 30 --record " + link.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  xelto::Replay game;
  std::string error;
  EXPECT_TRUE(xelto::LoadReplay(link.string(), game, &error)) << error;
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path pipe = dir_ / "pipe.xrp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const Result refused =
      Run("--ini " + Ini() + " --input " + input + " --frames 30 --record " + pipe.string());
  EXPECT_NE(refused.err.find("cannot read " + pipe.string()), std::string::npos) << refused.err;
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

// A replay is checked to its last frame: a game that ends before it (the program quit with Esc on
// the pause screen, the title screen back early) or that goes on past it is another game.
TEST_F(SimBinary, AReplayPlaysToItsLastFrameOrIsOutOfSync) {
  // A short game that ends at the title screen: at rank 99 a ship that only starts the game and
  // stands still is shot down three times, and the game-over banner runs out at frame 1333.
  const std::string input = File("start.txt", "0 0 1\n");
  const std::string recorded = (dir_ / "over.xrp").string();
  const Result rec =
      Run("--ini " + Ini(99) + " --input " + input + " --frames 1500 --record " + recorded);
  ASSERT_EQ(rec.status, 0) << rec.err;
  xelto::Replay clear;
  std::string error;
  ASSERT_TRUE(xelto::LoadReplay(recorded, clear, &error)) << error;
  const int64_t n = clear.frames;
  ASSERT_LT(n, 1500) << "the game did not end at the title screen";

  // Edits of the game's replay, each written as a replay the reader takes.
  auto cut = [](xelto::Replay r, int64_t frames) {
    r.input.resize(static_cast<size_t>(frames));
    r.frames = frames;
    std::erase_if(r.hashes, [&](const auto& h) { return h.first > frames; });
    return r;
  };
  auto longer = [](xelto::Replay r, int64_t more) {
    for (int64_t k = 1; k <= more; ++k) {
      r.input.Append({{0, 0, 0}, {}});
      if ((r.frames + k) % xelto::kReplayHashEvery == 0) r.hashes.emplace_back(r.frames + k, 0);
    }
    r.frames += more;
    return r;
  };
  xelto::Replay quitAt3 = clear;
  quitAt3.input.Set(2, {{0, 0, 0}, {27, 27}});  // Esc Esc in frame 3: the program ends there
  const struct {
    const char* what;
    xelto::Replay replay;
    std::string says;  // "" for a replay that plays through
  } cases[] = {
      {"as recorded", clear, ""},
      {"Esc Esc put into frame 3", quitAt3, "replay out of sync at frame 3"},
      {"cut 100 frames short", cut(clear, n - 100),
       "replay out of sync at frame " + std::to_string(n - 100)},
      {"400 frames added after the title", longer(clear, 400),
       "replay out of sync at frame " + std::to_string(n)},
  };
  for (const auto& c : cases) {
    const std::string file = File("edited.xrp", xelto::FormatReplay(c.replay));
    const Result r = Run("--ini " + Ini() + " --replay " + file + " --trace -");
    if (c.says.empty()) {
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(r.lines("END").back(), "END " + std::to_string(n)) << c.what;
    } else {
      EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
      EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << c.what << ": " << r.err;
    }
  }
}

}  // namespace
