// The game flow as the player meets it: title screen, rank choice, game start, banners, pause,
// the keys the window handles, start-up errors and the hi score.
#include <gtest/gtest.h>

#include "SimFixture.h"

namespace xelto {
namespace {

using test::DefaultIni;
using test::Press;
using test::Sim;

constexpr uint16_t kEsc = 27, kR = 82, kSpace = 32;
const InputState kNothing{};
const InputState kRight{1, 0, 0};
const InputState kLeft{-1, 0, 0};
const InputState kRightDown{1, 1, 0};

TEST(Title, HeldStickMovesTheRankOneStepAndPlaysTheTick) {
  Sim sim("", DefaultIni(3));
  ASSERT_TRUE(sim.started);
  sim.Steps(10, kRightDown);  // held diagonally
  EXPECT_EQ(sim.World().rank, 4);
  EXPECT_EQ(sim.Calls(1), (std::vector<std::string>{"stop 0", "snd 3"}));
  EXPECT_EQ(sim.Calls(2), (std::vector<std::string>{"stop 0"}));
  sim.Step(kNothing);
  sim.Step(kLeft);
  sim.Step(kNothing);
  sim.Step(kLeft);
  EXPECT_EQ(sim.World().rank, 2);
}

TEST(Title, RankEndsChangeNothingAndAreSilent) {
  for (const auto& [rank, stick] : {std::pair{1, kLeft}, std::pair{99, kRight}}) {
    Sim sim("", DefaultIni(rank));
    sim.Steps(3, stick);
    EXPECT_EQ(sim.World().rank, rank);
    EXPECT_EQ(sim.Calls(1), (std::vector<std::string>{"stop 0"}));
  }
}

TEST(Title, SettingsClampTheRank) {
  for (const auto& [stored, rank] : {std::pair{0, 1}, std::pair{-7, 1}, std::pair{150, 99}}) {
    Sim sim("", DefaultIni(stored));
    EXPECT_EQ(sim.World().rank, rank) << stored;
  }
}

TEST(Title, EitherButtonStartsTheSameGame) {
  std::vector<std::string> traces[2];
  for (int b = 0; b < 2; ++b) {
    Sim sim;
    sim.Step(Press(1u << b));
    sim.Steps(30);
    for (auto& l : sim.Lines()) traces[b].push_back(l);
  }
  EXPECT_EQ(traces[0], traces[1]);
}

TEST(Title, RankStepComesBeforeTheStartInTheSameFrame) {
  Sim sim("", DefaultIni(2));
  sim.Step(Press(1, 1));
  EXPECT_EQ(sim.World().rank, 3);
  EXPECT_EQ(sim.World().state, 1);
  EXPECT_EQ(sim.Calls(1), (std::vector<std::string>{"stop 0", "snd 3", "stop 0", "play odn201 1"}));
}

TEST(Title, AButtonHeldFromTheGameStartsNothingUntilReleased) {
  Sim sim;
  sim.Step(Press(1));
  sim.Steps(5, Press(1));
  sim.Step(Press(1), {kR});  // back to the title with the button still held
  sim.Steps(5, Press(1));
  EXPECT_EQ(sim.World().state, 0);
  sim.Step(kNothing);
  sim.Step(Press(2));
  EXPECT_EQ(sim.World().state, 1);
}

TEST(GameStart, FirstFrameShowsScoreZeroThreeShipsAndTheBanner) {
  Sim sim;
  sim.World().score = 1234;  // left from an earlier game
  sim.Step(Press(1));
  const auto f = sim.Lines("F 1 ");
  ASSERT_EQ(f.size(), 1u);
  // frame state cnt score hi left rank ...
  EXPECT_EQ(f[0].substr(0, 15), "F 1 1 0 0 0 3 1");
  sim.Step();
  const WorldState& w = sim.World();
  EXPECT_EQ(w.state, 1);
  EXPECT_EQ(w.bannerFrames, 1);
  EXPECT_EQ(w.score, 0);
  EXPECT_EQ(w.shipsLeft, 3);
  EXPECT_EQ(sim.Obj(0).Kind, kKindShip);
  EXPECT_EQ(sim.Obj(0).X, -1024);
}

// Steps without input while the game is in `state`, at most `limit` frames (a banner that never
// ends shows as `limit`); returns how many frames it stepped.
int StepsWhileIn(Sim& sim, int32_t state, int limit) {
  int frames = 0;
  while (sim.World().state == state && frames < limit) {
    sim.Step();
    ++frames;
  }
  return frames;
}

TEST(Banners, StartLasts361FramesOverLasts601) {
  Sim sim;
  sim.Step(Press(1));  // the frame that started the game shows nothing of the banner yet
  EXPECT_EQ(StepsWhileIn(sim, 1, 2000), 361);
  EXPECT_EQ(sim.World().bannerFrames, 0);

  sim.World().state = 3;  // as the last ship's loss leaves it
  sim.World().bannerFrames = 0;
  EXPECT_EQ(StepsWhileIn(sim, 3, 2000), 601);
  EXPECT_EQ(sim.World().state, 0);
}

TEST(Banners, ClearThenGameOverThenTitle) {
  Sim sim;
  sim.Step(Press(1));
  sim.World().state = 4;
  sim.World().bannerFrames = 0;
  std::vector<int32_t> states;
  for (int k = 0; k < 361 + 601 + 1; ++k) {
    sim.Step();
    states.push_back(sim.World().state);
  }
  EXPECT_EQ(states[359], 4);
  EXPECT_EQ(states[360], 3);  // the clear ends; game over begins on the next frame
  EXPECT_EQ(sim.World().bannerFrames, 0);
  EXPECT_EQ(states[360 + 600], 3);
  EXPECT_EQ(states[360 + 601], 0);
}

TEST(Keys, PauseFromEveryStateAndBack) {
  for (int32_t state : {0, 1, 2, 3, 4}) {
    Sim sim;
    sim.Step(Press(1));
    sim.World().state = state;
    sim.Step(kNothing, {kEsc});
    EXPECT_EQ(sim.World().state, 5);
    EXPECT_EQ(sim.World().pausedState, state);
    const WorldState frozen = sim.World();
    sim.Steps(5);
    EXPECT_EQ(sim.World().objects[0].X, frozen.objects[0].X);  // nothing moves while paused
    sim.Step(kNothing, {kSpace});
    EXPECT_EQ(sim.World().state, state);
  }
}

TEST(Keys, EscWhilePausedEndsTheProgramBeforeTheFrameRuns) {
  Sim sim;
  sim.Step(kNothing, {kEsc});
  EXPECT_EQ(sim.World().state, 5);
  EXPECT_FALSE(sim.Step(kNothing, {kEsc, kSpace}));
  EXPECT_TRUE(sim.Shell().Terminated());
  EXPECT_EQ(sim.Lines("F").size(), 1u);
}

TEST(Keys, RReturnsToTheTitleFromPlayAndFromPause) {
  Sim sim;
  sim.Step(Press(1));
  sim.Steps(400);
  const int32_t shipX = sim.Obj(0).X;
  sim.Step(kNothing, {kR});
  EXPECT_EQ(sim.World().state, 0);
  EXPECT_EQ(sim.Obj(0).X, shipX);  // the objects stay until the next start
  EXPECT_EQ(sim.World().shipsLeft, 3);
  sim.Step(kNothing, {kEsc});
  sim.Step(kNothing, {kR});
  EXPECT_EQ(sim.World().state, 0);
  // Starting again restarts the music and the score.
  sim.Step(kNothing);
  sim.Step(Press(1));
  EXPECT_EQ(sim.Calls(sim.Frames()),
            (std::vector<std::string>{"stop 0", "stop 0", "play odn201 1"}));
}

TEST(Hud, HiScoreFollowsTheScoreInTheSameFrame) {
  Sim sim("", DefaultIni(1) + "");
  sim.Step(Press(1));
  sim.World().hiScore = 500;
  sim.World().score = 499;
  sim.Step();
  EXPECT_EQ(sim.World().hiScore, 500);
  sim.World().score = 500;
  sim.Step();
  EXPECT_EQ(sim.World().hiScore, 500);
  sim.World().score = 501;
  sim.Step();
  EXPECT_EQ(sim.World().hiScore, 501);
}

TEST(Startup, IntegerKeysMustHoldIntegers) {
  // The game's own text, then in English the file, the section and key, and what was read.
  struct Case {
    std::string ini, message, where;
  };
  const Case cases[] = {
      {"", "'' は整数ではありません", " [button] shot: '' is not a whole number"},
      {"[button]\nshot=z\n", "'z' は整数ではありません",
       " [button] shot: 'z' is not a whole number"},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=12x\n", "'12x' は整数ではありません",
       " [env] his: '12x' is not a whole number"},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=5\ngamelv=\n", "'' は整数ではありません",
       " [env] gamelv: '' is not a whole number"},
      // Digits that do not fit: the range says why.
      {"[button]\nshot=0\ndash=1\n[env]\nhis=99999999999\n", "'99999999999' は整数ではありません",
       " [env] his: '99999999999' is not a whole number from -2147483648 to 2147483647"},
      {"[button]\nshot=-2147483649\n", "'-2147483649' は整数ではありません",
       " [button] shot: '-2147483649' is not a whole number from -2147483648 to 2147483647"},
  };
  for (const Case& c : cases) {
    Sim sim("", c.ini);
    EXPECT_FALSE(sim.started);
    EXPECT_EQ(sim.Shell().StartupError(),
              c.message + "\n" + sim.folder.Path("Xelto.ini").string() + c.where);
    EXPECT_FALSE(sim.Shell().Running());
  }
}

// A settings file that is a link to no file stops the start with where the link points, where it
// once said that the shot button's number '' was no whole number.
TEST(Startup, ALinkToNoSettingsFileNamesItsTarget) {
  Sim sim;
  const std::filesystem::path ini = sim.folder.Path("linked.ini");
  std::filesystem::create_symlink(sim.folder.Path("usb/Xelto.ini"), ini);
  HeadlessRun run(SessionSetup{ini.string()});
  EXPECT_FALSE(run.Start());
  EXPECT_EQ(run.Shell().StartupError(), ini.string() + ": a link to " +
                                            sim.folder.Path("usb/Xelto.ini").string() +
                                            ", which does not exist");
}

TEST(Startup, SwitchesAreOnOnlyForLowerCaseOn) {
  for (const auto& [text, on] : {std::pair{"on", true}, std::pair{"On", false},
                                 std::pair{"1", false}, std::pair{"", false}}) {
    Sim sim("", DefaultIni(1, std::string("testflg=") + text + "\n60fps=" + text + "\n"));
    EXPECT_EQ(sim.World().debugOverlay != 0, on) << text;
    EXPECT_EQ(sim.World().pace16ms != 0, on) << text;
  }
}

TEST(Startup, BadStageStopsTheStartUp) {
  Sim sim("1,2,3\n");
  EXPECT_FALSE(sim.started);
  EXPECT_EQ(sim.Shell().StartupError(),
            "リストのインデックスが範囲を超えています (3)\n"
            "data/stage01.dat line 1: 3 fields where an event has 7");
}

TEST(HiScore, WrittenBackAtTheEndChangingOnlyItsValue) {
  const std::string ini =
      "; my settings\r\n[button]\r\nshot = 0\r\ndash=1\r\n[ENV]\r\nHis=100\r\ngamelv=1\r\n";
  Sim sim("", ini);
  ASSERT_TRUE(sim.started);
  sim.World().hiScore = 4321;
  sim.Finish();
  std::string expected = ini;
  expected.replace(expected.find("100"), 3, "4321");
  EXPECT_EQ(sim.folder.Read("Xelto.ini"), expected);
}

TEST(HiScore, NeverWrittenWhenItWasNeverRead) {
  const std::string ini = "[button]\nshot=x\n[env]\nhis=777\n";
  Sim sim("", ini);
  sim.Finish();
  EXPECT_EQ(sim.folder.Read("Xelto.ini"), ini);
}

TEST(DebugOverlay, CountsKeepTheirValuesOnTheTitleScreen) {
  Sim sim("", DefaultIni(1, "testflg=on\n"));
  sim.Step(Press(1));
  sim.Steps(3);
  const int32_t objects = sim.World().objectCount;
  EXPECT_GE(objects, 1);
  sim.Step(kNothing, {kR});
  sim.Steps(3);
  EXPECT_EQ(sim.World().objectCount, objects);
}

}  // namespace
}  // namespace xelto
