// Practice: the start points and their procedure, rewind, save states, slow motion, and a
// practice game kept apart from the player's (no hi score, no replay of the player's).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameFixture.h"
#include "SimFixture.h"
#include "game/Collide.h"
#include "lib/FileIo.h"
#include "practice/Attract.h"
#include "practice/Overlays.h"
#include "practice/Practice.h"
#include "practice/PracticeMenu.h"
#include "practice/Theatre.h"
#include "world/Stage.h"

namespace xelto {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string BuiltStage() {
  return Slurp(std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat");
}

// The committed rank-3 clear's frames: movement, fire and dashes to play practice with.
const std::vector<FrameInput>& ClearInput() {
  static const std::vector<FrameInput> frames = [] {
    std::vector<FrameInput> f;
    std::string error;
    EXPECT_TRUE(LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt",
                                f, &error))
        << error;
    return f;
  }();
  return frames;
}

// The player's input of practice frame k, taken from the middle of the clear (keys left out).
FrameInput Played(int64_t k) {
  const auto& f = ClearInput();
  return {f[static_cast<size_t>((2000 + k) % static_cast<int64_t>(f.size()))].state, {}};
}

uint64_t PictureHash(const BackBuffer& b) {
  return Fingerprint(std::string_view(reinterpret_cast<const char*>(b.px.data()), b.px.size() * 2));
}

struct PracticeRun {
  explicit PracticeRun(const std::string& ini = test::DefaultIni(),
                       const std::function<void(SessionSetup&)>& setup = {})
      : sim(BuiltStage(), ini, setup), practice(sim.Session()) {}
  bool Begin(const PracticeChoice& c) {
    std::string error;
    const bool ok = practice.Begin(c, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  PracticeStep Play(int64_t k, PracticeControls controls = {}) {
    return practice.Frame(Played(k), controls);
  }
  uint64_t Hash() { return StateHash(sim.World()); }

  test::Sim sim;
  PracticeSession practice;
};

int32_t BossPoint() {
  StageScript stage;
  std::string error;
  EXPECT_TRUE(ParseStage(BuiltStage(), "stage", stage, &error)) << error;
  return static_cast<int32_t>(StartPoints(stage).size()) - 1;
}

// ---------------------------------------------------------------------------------------------
// Start points

TEST(PracticeStartPoints, ComeFromTheScrollChangesBeforeTheBossAndTheBoss) {
  struct Case {
    const char* stage;
    std::vector<std::pair<std::string, int32_t>> points;
  };
  const std::vector<Case> cases = {
      // Scroll changes at 10 and 30 before the boss at 40; the one at 50 comes after it.
      {"5,3,340,80,0,0,0\n10,1000,6,0,0,0,0\n30,1000,2,0,0,0,0\n40,29,360,130,0,0,0\n50,1000,1,0,0,"
       "0,0\n",
       {{"STAGE", 0}, {"CHECKPOINT 1", 10}, {"CHECKPOINT 2", 30}, {"BOSS", 40}}},
      // No boss: every scroll change is a checkpoint; one at clock 0 is the beginning itself.
      {"0,1000,4,0,0,0,0\n20,1000,6,0,0,0,0\n", {{"STAGE", 0}, {"CHECKPOINT 1", 20}}},
      // Nothing but the boss.
      {"8,29,360,130,0,0,0\n", {{"STAGE", 0}, {"BOSS", 8}}},
      // Ten minutes of play in at most (the clock counts 16 frames): a stage edited to have its
      // checkpoint or boss further in has no such point, where making it would run for hours.
      {"10,1000,6,0,0,0,0\n2125,1000,2,0,0,0,0\n2126,1000,3,0,0,0,0\n"
       "100000000,29,360,130,0,0,0\n",
       {{"STAGE", 0}, {"CHECKPOINT 1", 10}, {"CHECKPOINT 2", 2125}}},
  };
  for (const Case& c : cases) {
    StageScript stage;
    std::string error;
    ASSERT_TRUE(ParseStage(c.stage, "stage", stage, &error)) << error;
    std::vector<std::pair<std::string, int32_t>> got;
    for (const StartPoint& p : StartPoints(stage)) got.emplace_back(p.name, p.clock);
    EXPECT_EQ(got, c.points) << c.stage;
  }
}

TEST(PracticeStartPoints, CommandLineNamesAndChoiceBounds) {
  const std::vector<StartPoint> points = {
      {"STAGE", 0}, {"CHECKPOINT 1", 10}, {"CHECKPOINT 2", 30}, {"BOSS", 40}};
  const std::vector<std::pair<std::string, std::optional<int32_t>>> names = {
      {"stage", 0},
      {"boss", 3},
      {"1", 1},
      {"2", 2},
      {"3", std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"BOSS", std::nullopt}};
  for (const auto& [text, want] : names) EXPECT_EQ(StartPointOf(text, points), want) << text;
  EXPECT_EQ(StartPointOf("boss", {{"STAGE", 0}}), std::nullopt);

  auto with = [](auto change) {
    PracticeChoice c;
    change(c);
    return c;
  };
  EXPECT_FALSE(CheckChoice(PracticeChoice{}, points));
  EXPECT_FALSE(CheckChoice(with([](auto& c) {
                             c.lives = kUnlimitedLives;
                             c.rank = 99;
                             c.start = 3;
                           }),
                           points));
  EXPECT_FALSE(CheckChoice(with([](auto& c) { c.weapon = {3, 4, 3}; }), points));
  for (const PracticeChoice& bad :
       {with([](auto& c) { c.start = 4; }), with([](auto& c) { c.rank = 0; }),
        with([](auto& c) { c.rank = 100; }), with([](auto& c) { c.lives = 10; }),
        with([](auto& c) { c.lives = -1; }), with([](auto& c) { c.weapon.kind = 0; }),
        with([](auto& c) { c.weapon.volleys = 5; }), with([](auto& c) { c.weapon.shots = 4; })}) {
    EXPECT_TRUE(CheckChoice(bad, points));
  }
}

TEST(PracticeStart, TheBossStartIsTheSameStateInTwoRunsWithTheChoiceMadeIn) {
  const PracticeChoice choice{.start = BossPoint(), .rank = 5, .lives = 7, .weapon = {3, 4, 2}};
  std::optional<uint64_t> first;
  for (int run = 0; run < 2; ++run) {
    PracticeRun p;
    ASSERT_TRUE(p.sim.started);
    ASSERT_TRUE(p.Begin(choice));
    const WorldState& w = p.sim.World();
    EXPECT_EQ(w.state, kStatePlay);
    EXPECT_EQ(w.rank, 5);
    EXPECT_EQ(w.shipsLeft, 7);
    EXPECT_EQ(w.stageClock, 601);  // the boss's event has been carried out
    EXPECT_EQ(w.objects[0].Weapon(), 3);
    EXPECT_EQ(w.objects[0].Volleys(), 4);
    EXPECT_EQ(w.objects[0].ShotsPerVolley(), 2);
    EXPECT_EQ(w.objects[0].Flash, 180);
    int cores = 0;
    for (const GameObject& o : w.objects) cores += o.Used && o.Kind == kKindBossCore;
    EXPECT_EQ(cores, 1);
    // The rules of the practice game: the ship no longer protected, its lives counted.
    EXPECT_EQ(p.sim.Shell().Practice(), PracticeRules{});
    if (first) {
      EXPECT_EQ(p.Hash(), *first);
    }
    first = p.Hash();
  }
}

TEST(PracticeStart, TheStageStartIsANormalGameStartWithTheShipIn) {
  PracticeRun p;
  ASSERT_TRUE(p.Begin({.start = 0, .rank = 3, .lives = kUnlimitedLives}));
  const WorldState& w = p.sim.World();
  EXPECT_EQ(w.state, kStateStart);
  EXPECT_EQ(w.score, 0);
  EXPECT_GE(w.objects[0].Mode, 2);  // under the player's control
  EXPECT_EQ(p.sim.Shell().Practice(),
            (PracticeRules{.protectShip = false, .unlimitedLives = true}));
}

TEST(PracticeStart, AStageThatNeverGetsThereLeavesTheTitleScreenAsItWas) {
  // The boss's event at 40 comes after one at 50 in the file: the script stops at 50's and never
  // reaches the boss (the clock runs past it).
  test::Sim sim("50,1000,1,0,0,0,0\n40,29,360,130,0,0,0\n", test::DefaultIni(4));
  PracticeSession practice(sim.Session());
  ASSERT_TRUE(sim.started);
  sim.Steps(3);
  std::string error;
  EXPECT_FALSE(practice.Begin({.start = 1, .rank = 9}, &error));
  EXPECT_EQ(error, "the stage never reaches BOSS");
  EXPECT_FALSE(practice.Active());
  EXPECT_EQ(sim.World().state, kStateTitle);
  EXPECT_EQ(sim.World().rank, 4);
  EXPECT_EQ(sim.Shell().Practice(), PracticeRules{});
}

// The rules practice may change, on a ship hit by a bullet.
TEST(PracticeRules, ProtectionAndUnlimitedLivesOnAHit) {
  struct Case {
    PracticeRules rules;
    int32_t left;  // ships left after the hit
    int32_t mode;  // the ship's phase: 0 when it was lost
  };
  for (const Case& c :
       {Case{{}, 2, 0}, Case{{.protectShip = true}, 3, 2}, Case{{.unlimitedLives = true}, 3, 0}}) {
    test::World t(1);
    t.w.shipsLeft = 3;
    t.w.state = kStatePlay;
    t.g.practice = c.rules;
    GameObject& ship = t.create(kPoolShip, 1, 160 * 32, 120 * 32);
    ship.Mode = 2;
    ship.Flash = 0;
    GameObject& bullet = t.create(kPoolEnemy, 14, 160 * 32, 120 * 32);
    HitShip(t.g, bullet);
    EXPECT_EQ(t.w.shipsLeft, c.left);
    EXPECT_EQ(t.obj(0).Mode, c.mode);
  }
}

// ---------------------------------------------------------------------------------------------
// Rewind

TEST(PracticeRewind, GoingBackShowsThePicturesBackwardsAndPlaysOnAsNeverRewound) {
  PracticeRun rewound, straight;
  const PracticeChoice choice{.start = 1, .rank = 3, .lives = kUnlimitedLives};
  ASSERT_TRUE(rewound.Begin(choice));
  ASSERT_TRUE(straight.Begin(choice));
  constexpr int64_t kPlayed = 700, kBack = 180;
  std::vector<uint64_t> pictures{0};  // the picture after frame k
  for (int64_t k = 1; k <= kPlayed; ++k) {
    ASSERT_EQ(rewound.Play(k), PracticeStep::kPlayed);
    pictures.push_back(PictureHash(rewound.sim.Session().Picture()));
  }
  for (int64_t back = 1; back <= kBack; ++back) {
    ASSERT_EQ(rewound.practice.Frame({}, {.rewind = true}), PracticeStep::kRewound);
    ASSERT_EQ(PictureHash(rewound.sim.Session().Picture()),
              pictures[static_cast<size_t>(kPlayed - back)])
        << "the picture " << back << " frames back";
  }
  EXPECT_EQ(rewound.practice.History().Frames(), kPlayed - kBack);
  // Played on with the same input, the game is the one that never went back.
  for (int64_t k = kPlayed - kBack + 1; k <= kPlayed + 300; ++k) rewound.Play(k);
  for (int64_t k = 1; k <= kPlayed + 300; ++k) straight.Play(k);
  EXPECT_EQ(rewound.Hash(), straight.Hash());
  EXPECT_EQ(PictureHash(rewound.sim.Session().Picture()),
            PictureHash(straight.sim.Session().Picture()));
}

TEST(PracticeRewind, ReachesTenSecondsBackAndNoFurtherInLittleMemory) {
  PracticeRun p;
  ASSERT_TRUE(p.Begin({.start = 1, .rank = 3, .lives = kUnlimitedLives}));
  constexpr int64_t kPlayed = 1500;
  for (int64_t k = 1; k <= kPlayed; ++k) p.Play(k);
  const size_t bytes = p.practice.History().Bytes();
  std::printf("rewind history after %lld frames: %zu bytes (%zu bytes a world)\n",
              static_cast<long long>(kPlayed), bytes, sizeof(WorldState));
  EXPECT_LT(bytes, size_t{32} << 20);
  int64_t back = 0;
  while (p.practice.Frame({}, {.rewind = true}) == PracticeStep::kRewound) ++back;
  // 600 frames back at most; the picture shown is always one that was seen.
  EXPECT_GE(back, RewindBuffer::kReachFrames - RewindBuffer::kSnapshotEvery);
  EXPECT_LE(back, RewindBuffer::kReachFrames);
  EXPECT_EQ(p.practice.Frame({}, {.rewind = true}), PracticeStep::kHeld);
}

// ---------------------------------------------------------------------------------------------
// Save states and slow motion

TEST(PracticeSaveStates, ALoadedStatePlaysOnAsTheSavedGameAndSlotsAreApart) {
  PracticeRun p;
  ASSERT_TRUE(p.Begin({.start = 2, .rank = 10, .lives = kUnlimitedLives}));
  for (int64_t k = 1; k <= 200; ++k) p.Play(k);
  p.practice.Frame(Played(201), {.save = 1});  // saved before frame 201 runs
  std::vector<uint64_t> original;
  for (int64_t k = 202; k <= 800; ++k) {
    p.Play(k);
    original.push_back(p.Hash());
  }
  p.practice.Frame(Played(801), {.save = 2});
  const uint64_t atSecond = p.Hash();
  p.Play(802);
  // An empty slot loads nothing: the game goes on.
  p.practice.Frame(Played(803), {.load = 0});
  EXPECT_NE(p.Hash(), atSecond);

  p.practice.Frame(Played(201), {.load = 1});
  for (int64_t k = 202; k <= 800; ++k) {
    p.Play(k);
    ASSERT_EQ(p.Hash(), original[static_cast<size_t>(k - 202)]) << "frame " << k;
  }
  // The rewind after a load goes back through the saved game's own history.
  for (int i = 0; i < 100; ++i) p.practice.Frame({}, {.rewind = true});
  EXPECT_EQ(p.Hash(), original[size_t{800 - 100 - 202}]);
  // The other slot holds its own state: loaded, it is the game as it was before frame 802.
  p.practice.Frame(Played(802), {.load = 2});
  EXPECT_EQ(p.practice.History().Frames(), 801);
}

TEST(PracticeSlowMotion, HalfAndQuarterSpeedRunAFrameEverySecondAndFourthTime) {
  PracticeRun p;
  ASSERT_TRUE(p.Begin({.start = 0, .rank = 1}));
  for (const auto& [slowDown, ran] :
       std::vector<std::pair<int32_t, int64_t>>{{2, 8}, {4, 4}, {1, 16}}) {
    p.practice.Frame(Played(0), {.slower = true});
    ASSERT_EQ(p.practice.SlowDown(), slowDown);
    const int64_t before = p.practice.History().Frames();
    for (int k = 0; k < 16; ++k) p.practice.Frame(Played(k), {});
    EXPECT_EQ(p.practice.History().Frames() - before, ran) << "at 1/" << slowDown;
  }
  // A key pressed in a frame in which the game does not run reaches it in the next that does.
  p.practice.Frame(Played(0), {.slower = true});
  while (p.practice.Frame(Played(0), {}) != PracticeStep::kPlayed) {
  }
  EXPECT_EQ(p.practice.Frame({{}, {82}}, {}), PracticeStep::kHeld);
  EXPECT_EQ(p.practice.Frame({}, {}), PracticeStep::kLeft);
  EXPECT_EQ(p.sim.World().state, kStateTitle);
}

// The menu's items step round their bounds, and its last item starts the choice, or says why not.
TEST(PracticeMenu, ChoosesTheStartTheRankTheLivesAndTheWeapon) {
  const std::vector<StartPoint> points = {{"STAGE", 0}, {"CHECKPOINT 1", 10}, {"BOSS", 40}};
  std::vector<PracticeChoice> played;
  std::string answer = "NOT NOW";
  auto menu = MakePracticeMenu(points, {.rank = 98}, [&](const PracticeChoice& c) {
    played.push_back(c);
    return answer;
  });
  auto go = [&menu](std::initializer_list<ScreenMove> moves) {
    for (ScreenMove m : moves) menu->Handle({m, 0, -1});
  };
  using M = ScreenMove;
  go({M::Left});                                // start: round to the boss
  go({M::Down, M::Right, M::Right});            // rank 98 -> 99 -> 1
  go({M::Down, M::Left, M::Left, M::Left});     // lives 3 -> 2 -> 1 -> unlimited
  go({M::Down, M::Right, M::Right, M::Right});  // shot small -> medium -> large -> small
  go({M::Down, M::Right, M::Right});            // volleys 2 -> 3 -> 4
  go({M::Down, M::Left});                       // shots 1 -> 3
  go({M::Down, M::Choose});
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0],
            (PracticeChoice{.start = 2, .rank = 1, .lives = kUnlimitedLives, .weapon = {1, 4, 3}}));
  EXPECT_FALSE(menu->Closed());
  EXPECT_EQ(menu->Said(), "NOT NOW");
  answer.clear();
  go({M::Choose});
  EXPECT_TRUE(menu->Closed());
}

// After a practice game the menu comes back on "START PRACTICE" with the choice it was played
// with: a choice plays the same again.
TEST(PracticeMenu, AfterAGameItStandsOnStartWithTheSameChoice) {
  const std::vector<StartPoint> points = {{"STAGE", 0}, {"BOSS", 40}};
  const PracticeChoice last{.start = 1, .rank = 7, .lives = 2, .weapon = {2, 3, 1}};
  std::vector<PracticeChoice> played;
  auto menu = MakePracticeMenu(
      points, last,
      [&played](const PracticeChoice& c) {
        played.push_back(c);
        return std::string();
      },
      true);
  EXPECT_EQ(menu->Cursor(), static_cast<int32_t>(menu->Size()) - 1);
  menu->Handle({ScreenMove::Choose, 0, -1});
  EXPECT_EQ(played, std::vector<PracticeChoice>{last});
  EXPECT_TRUE(menu->Closed());
}

// A practice game that ends by itself (its game-over banner run out) is told apart from one the
// player left with R: the first goes back to the practice menu, the second to the title screen.
TEST(PracticeEnd, AGameOverIsToldApartFromR) {
  PracticeRun p;
  ASSERT_TRUE(p.Begin({.start = 0, .rank = 1}));
  for (int64_t k = 1; k <= 10; ++k) p.Play(k);
  WorldState& w = p.sim.World();
  w.state = kStateOver;
  w.bannerFrames = 600;  // the banner's last frame comes next
  EXPECT_EQ(p.practice.Frame({}, {}), PracticeStep::kLeft);
  EXPECT_FALSE(p.practice.LeftByTitleKey());
  ASSERT_TRUE(p.Begin({.start = 0, .rank = 1}));
  p.Play(1);
  EXPECT_EQ(p.practice.Frame({{}, {82}}, {}), PracticeStep::kLeft);
  EXPECT_TRUE(p.practice.LeftByTitleKey());
}

// ---------------------------------------------------------------------------------------------
// Overlays

TEST(PracticeOverlays, HitBoxesAreTheCollisionCodesBoxesInTheColoursOfTheirSides) {
  test::World t(1);
  struct Case {
    uint8_t pool;
    int32_t kind;
    int32_t x, y;
    uint16_t colour;  // 0: no box drawn
  };
  const Case cases[] = {
      {kPoolShip, 1, 40, 120, kBoxShip},    {kPoolPlayer, 11, 100, 40, kBoxShot},
      {kPoolEnemy, 4, 100, 200, 0},  // a muzzle flash hits nothing
      {kPoolEnemy, 16, 200, 60, kBoxEnemy}, {kPoolEnemy, 14, 200, 140, kBoxBullet},
      {kPoolEnemy, 7, 280, 200, kBoxItem},
  };
  std::vector<int32_t> slots;
  for (const Case& c : cases)
    slots.push_back(CreateObject(t.g, c.pool, c.kind, c.x * 32, c.y * 32, 0, 0, 0));
  BackBuffer picture;  // black
  Surface font(8, 8);
  DrawStudyOverlays(picture, t.w, t.stage, font, {.hitBoxes = true}, {});
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_GE(slots[i], 0);
    const Rect box = HitBox(t.g, t.obj(slots[i]));
    ASSERT_LT(box.left, box.right) << "kind " << cases[i].kind;
    EXPECT_EQ(picture.At(box.left, box.top), cases[i].colour) << "kind " << cases[i].kind;
    EXPECT_EQ(picture.At(box.right - 1, box.bottom - 1), cases[i].colour)
        << "kind " << cases[i].kind;
    // Only the outline: inside, the picture is as it was.
    if (box.right - box.left > 2 && box.bottom - box.top > 2) {
      EXPECT_EQ(picture.At(box.left + 1, box.top + 1), 0) << "kind " << cases[i].kind;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A practice game is not the player's

TEST(PracticeApart, NeverWritesTheHiScoreNorRecordsAPlayersReplay) {
  std::vector<Replay> kept;
  PracticeRun p(test::DefaultIni(1), [&kept](SessionSetup& s) {
    s.onReplay = [&kept](const Replay& r) { kept.push_back(r); };
  });
  ASSERT_TRUE(p.sim.started);
  p.sim.World().hiScore = 500;  // as if a game of the player's had made it
  ASSERT_TRUE(p.Begin({.start = 1, .rank = 20, .lives = kUnlimitedLives, .weapon = {3, 4, 3}}));
  for (int64_t k = 1; k <= 2000; ++k) p.Play(k);
  ASSERT_GT(p.sim.World().score, 500);
  EXPECT_EQ(p.sim.World().hiScore, 500);
  // R: back to the title screen, the end of practice.
  EXPECT_EQ(p.practice.Frame({{}, {82}}, {}), PracticeStep::kLeft);
  EXPECT_FALSE(p.practice.Active());
  EXPECT_EQ(p.sim.World().hiScore, 500);
  EXPECT_EQ(p.sim.World().rank, 1);  // the title offers its rank again
  EXPECT_TRUE(kept.empty());
  // The player's next game is recorded again.
  p.sim.Step(test::Press(1));
  p.sim.Steps(30);
  p.sim.Step({}, {82});
  p.sim.Step();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rank, 1);

  // Practice again, and the program ends in it: the file keeps the player's hi score.
  ASSERT_TRUE(p.Begin({.start = 1, .rank = 20, .lives = kUnlimitedLives, .weapon = {3, 4, 3}}));
  for (int64_t k = 1; k <= 2000; ++k) p.Play(k);
  p.sim.Finish();
  EXPECT_NE(p.sim.folder.Read("Xelto.ini").find("his=500"), std::string::npos)
      << p.sim.folder.Read("Xelto.ini");
  EXPECT_EQ(kept.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Practice replays

// A practice game with rewinds and a load, left with R or ended from the pause screen (Esc, Esc):
// its replay, as the keeper got it.
Replay PracticeGame(bool quitFromPause = false) {
  std::vector<Replay> kept;
  PracticeRun p;
  p.practice.SetKeeper([&kept](const Replay& r) { kept.push_back(r); });
  // A game of the player's first: the start state must not depend on it.
  p.sim.Step(test::Press(1));
  p.sim.Steps(200, test::Press(1, 1));
  p.sim.Step({}, {82});
  p.sim.Step();
  EXPECT_TRUE(p.Begin({.start = 2, .rank = 7, .lives = 2, .weapon = {2, 3, 2}}));
  for (int64_t k = 1; k <= 700; ++k) p.Play(k);
  for (int i = 0; i < 150; ++i) p.practice.Frame({}, {.rewind = true});
  p.practice.Frame(Played(551), {.save = 0});
  for (int64_t k = 552; k <= 900; ++k) p.Play(k);
  p.practice.Frame(Played(551), {.load = 0});
  for (int64_t k = 552; k <= 1000; ++k) p.Play(k * 3);
  if (quitFromPause) {
    // The key that ends the program changes the world after the last frame (the saved state).
    EXPECT_EQ(p.practice.Frame({{}, {27}}, {}), PracticeStep::kPlayed);
    EXPECT_EQ(p.practice.Frame({{}, {27}}, {}), PracticeStep::kEnded);
    p.practice.Leave();
  } else {
    EXPECT_EQ(p.practice.Frame({{}, {82}}, {}), PracticeStep::kLeft);
  }
  EXPECT_EQ(kept.size(), 1u);
  return kept.empty() ? Replay{} : kept[0];
}

TEST(PracticeReplay, PlaysBackToItsRecordedFinalHashFromItsStartPoint) {
  const Replay r = PracticeGame();
  ASSERT_TRUE(r.practice);
  EXPECT_EQ(*r.practice, (ReplayPractice{2, 2, 2, 3, 2, 150, 1}));
  EXPECT_EQ(r.rank, 7);
  EXPECT_EQ(r.frames, 1001);  // 550 + the save's frame + 449 + the frame of R
  EXPECT_EQ(r.hashes.size(), 3u);
  const std::string text = FormatReplay(r);
  EXPECT_EQ(text.substr(0, text.find("seed ")),
            "XELTO-REPLAY 2\nrules 1\npractice 2 2 2 3 2 150 1\n");
  Replay parsed;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, parsed, &error)) << error;
  EXPECT_EQ(FormatReplay(parsed), text);

  // Played back from a fresh start, and with one frame of input changed; and a game that ended
  // from the pause screen.
  for (const int run : {0, 1, 2}) {
    const bool changed = run == 1;
    Replay played = run == 2 ? PracticeGame(true) : parsed;
    if (changed) {
      for (int64_t k = 100; k < 160; ++k) played.input.Set(k, {{1, 1, 0}, played.input[k].keys});
    }
    test::Sim sim(BuiltStage(), test::DefaultIni(), [&played](SessionSetup& s) {
      s.beforeFirstFrame = PracticePlaybackStart(played);
      s.playback = played;
    });
    ASSERT_TRUE(sim.started);
    while (sim.Session().Running()) sim.Step();
    if (changed) {
      EXPECT_EQ(sim.Session().Status(), 1);
      continue;
    }
    EXPECT_EQ(sim.Session().Status(), 0);
    EXPECT_TRUE(sim.Session().Playback()->Done());
    EXPECT_EQ(StateHash(sim.World()), played.final);
    EXPECT_EQ(sim.World().score, played.score);
  }
}

TEST(PracticeReplay, DamagedPracticeLinesAreRefused) {
  Replay r;
  r.frames = 1;
  r.input = {{{0, 0, 1}, {}}};
  r.practice = ReplayPractice{};
  const std::string good = FormatReplay(r);
  Replay out;
  std::string error;
  ASSERT_TRUE(ParseReplay(good, out, &error)) << error;
  EXPECT_EQ(out.practice, ReplayPractice{});
  const std::string line = "practice 0 3 1 2 1 0 0\n";
  ASSERT_NE(good.find(line), std::string::npos);
  for (const char* bad :
       {"practice 0 3 1 2 1 0\n", "practice 0 3 1 2 1 0 0 0\n", "practice 0 10 1 2 1 0 0\n",
        "practice 0 3 4 2 1 0 0\n", "practice 0 3 1 5 1 0 0\n", "practice -1 3 1 2 1 0 0\n",
        "practice 0 3 1 2 1 -5 0\n", "practice\n",
        "practice 0 3 1 2 1 0 0\npractice 0 3 1 2 1 0 0\n"}) {
    std::string text = good;
    text.replace(text.find(line), line.size(), bad);
    EXPECT_FALSE(ParseReplay(text, out, &error)) << bad;
  }
}

// Practice games and the player's games each keep their own ten best and ten most recent.
TEST(PracticeReplay, TheFolderKeepsPracticeGamesApartFromThePlayers) {
  char tmpl[] = "/tmp/xelto-replays-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::vector<std::string> player, practice;
  for (int k = 0; k < 8; ++k) {  // old, low scores
    player.push_back("20261218-09" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "00-" +
                     std::to_string(k * 10) + ".xrp");
  }
  for (int k = 0; k < 30; ++k) {  // newer, higher scores
    char name[64];
    std::snprintf(name, sizeof name, "practice-20261218-10%02d00-%d.xrp", k,
                  (k * 37) % 30 * 1000 + 5000);
    practice.push_back(name);
  }
  for (const auto& n : player) std::ofstream(dir / n) << "XELTO-REPLAY 1\n";
  for (const auto& n : practice) std::ofstream(dir / n) << "XELTO-REPLAY 1\n";
  std::set<std::string> removed;
  for (const auto& p : ReplaysToRemove(dir)) removed.insert(p.filename().string());
  for (const auto& n : player) EXPECT_FALSE(removed.count(n)) << n;
  for (int k = 20; k < 30; ++k)
    EXPECT_FALSE(removed.count(practice[static_cast<size_t>(k)]))
        << practice[static_cast<size_t>(k)];
  EXPECT_GE(removed.size(), 30u - 20u);
  EXPECT_LE(removed.size(), 30u - 10u);
  for (const auto& n : removed) EXPECT_TRUE(n.starts_with("practice-")) << n;

  // A practice game saved goes under its own name.
  Replay r;
  r.frames = 1;
  r.input = {{}};
  r.score = 1234;
  r.practice = ReplayPractice{};
  std::string error;
  ASSERT_TRUE(SaveReplay(dir, r, &error)) << error;
  int named = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    named += n.starts_with("practice-") && n.ends_with("-1234.xrp");
  }
  EXPECT_EQ(named, 1);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// The theatre

// A game of the player's: 900 frames of the clear's input, then R.
Replay PlayersGame() {
  std::vector<Replay> kept;
  test::Sim sim(BuiltStage(), test::DefaultIni(3), [&kept](SessionSetup& s) {
    s.onReplay = [&kept](const Replay& r) { kept.push_back(r); };
  });
  const auto& clear = ClearInput();
  for (size_t k = 0; k < 900; ++k) sim.Step(clear[k].state, clear[k].keys);
  sim.Step({}, {82});
  sim.Step();
  EXPECT_EQ(kept.size(), 1u);
  return kept.empty() ? Replay{} : kept[0];
}

TEST(Theatre, PlaysAReplayToItsEndSeeksByStatesAndPutsTheTitleBack) {
  const Replay r = PlayersGame();
  ASSERT_GE(r.hashes.size(), 2u);
  PracticeRun p(test::DefaultIni(7));
  p.sim.Steps(5, test::Press(0, 1));  // the title's rank moved to 8
  p.sim.Step();
  p.sim.World().hiScore = 300;
  const WorldState title = p.sim.World();
  Theatre theatre(p.sim.Session());
  std::string error;
  ASSERT_TRUE(theatre.Begin(r, &error)) << error;
  // Seeking lands on the recorded states, back and on.
  for (const int32_t seek : {1, 1, -1}) theatre.Frame({.seek = seek});
  EXPECT_EQ(theatre.FrameNo(), 300);
  EXPECT_EQ(p.Hash(), r.hashes[0].second);
  theatre.Frame({.pause = true});
  EXPECT_EQ(theatre.Frame({}), TheatreStep::kHeld);
  EXPECT_EQ(theatre.Frame({.step = true}), TheatreStep::kPlayed);
  EXPECT_EQ(theatre.FrameNo(), 301);
  // Going on at four frames to one shown.
  EXPECT_EQ(theatre.Frame({.pause = true, .fast = true}), TheatreStep::kPlayed);
  int64_t displayFrames = 1;
  while (theatre.Frame({}) == TheatreStep::kPlayed) ++displayFrames;
  EXPECT_EQ(theatre.FrameNo(), r.frames);
  EXPECT_EQ(displayFrames, (r.frames - 301 + 3) / 4);
  EXPECT_EQ(p.Hash(), r.final);
  EXPECT_EQ(p.sim.World().hiScore, 300);  // a replay's score is never the hi score
  theatre.Leave();
  EXPECT_EQ(StateHash(p.sim.World()), StateHash(title));
  EXPECT_EQ(p.sim.World().rank, 8);
  EXPECT_EQ(p.sim.World().hiScore, 300);
  EXPECT_EQ(p.sim.World().state, kStateTitle);
}

TEST(Theatre, RefusesAnotherStageADivergingGameAndAnEndOfTheProgram) {
  const Replay good = PlayersGame();
  struct Case {
    const char* name;
    std::function<void(Replay&)> spoil;
    std::string says;
  };
  const Case cases[] = {
      {"another stage", [](Replay& r) { r.stage ^= 1; }, "the stage file differs"},
      {"diverging",
       [](Replay& r) {
         for (int64_t k = 100; k < 160; ++k) r.input.Set(k, {{1, 1, 0}, r.input[k].keys});
       },
       "replay out of sync at frame 300"},
      {"Esc on the pause screen",
       [](Replay& r) {
         r.input.Set(50, {r.input[50].state, {27}});
         r.input.Set(51, {r.input[51].state, {27}});
       },
       "replay out of sync at frame 52"},
  };
  for (const Case& c : cases) {
    PracticeRun p;
    p.sim.Step();
    const uint64_t title = p.Hash();
    Replay r = good;
    c.spoil(r);
    Theatre theatre(p.sim.Session());
    std::string error;
    EXPECT_FALSE(theatre.Begin(r, &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(theatre.Active());
    EXPECT_TRUE(p.sim.Session().Running()) << c.name;
    EXPECT_EQ(p.Hash(), title) << c.name;
  }
}

TEST(Theatre, TheListShowsEachKeptReplayAndWhyOneCannotPlay) {
  char tmpl[] = "/tmp/xelto-theatre-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  Replay r;
  r.frames = 3600;
  r.input.resize(3600);
  r.rank = 12;
  r.score = 4500;
  r.cleared = true;
  r.stage = 77;
  r.date = "2026-12-18T11:40:00Z";
  for (int64_t k = 300; k <= 3600; k += 300) r.hashes.emplace_back(k, 0);
  std::ofstream(dir / "20261218-114100-4500.xrp") << FormatReplay(r);
  r.stage = 78;
  std::ofstream(dir / "20261218-120000-4500.xrp") << FormatReplay(r);
  std::ofstream(dir / "20261218-130000-10.xrp") << "XELTO-REPLAY 1\nbroken\n";
  const std::vector<TheatreEntry> list = TheatreEntries(dir, 77);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_NE(list[0].refused.find("DAMAGED"), std::string::npos);  // the most recent first
  EXPECT_EQ(list[1].refused, "RECORDED ON ANOTHER STAGE FILE");
  EXPECT_EQ(list[2].refused, "");
  EXPECT_EQ(list[2].when, "12-18 11:40");
  EXPECT_EQ(list[2].frames, 3600);
  EXPECT_TRUE(list[2].cleared);
  std::vector<std::string> played;
  auto menu = MakeTheatreList(list, [&played](const TheatreEntry& t) {
    played.push_back(t.path.filename().string());
    return std::string();
  });
  menu->Handle({ScreenMove::Down, 0, -1});
  menu->Handle({ScreenMove::Choose, 0, -1});
  EXPECT_EQ(menu->Said(), "RECORDED ON ANOTHER STAGE FILE");
  EXPECT_TRUE(played.empty());
  menu->Handle({ScreenMove::Down, 0, -1});
  menu->Handle({ScreenMove::Choose, 0, -1});
  EXPECT_EQ(played, std::vector<std::string>{"20261218-114100-4500.xrp"});
  EXPECT_TRUE(menu->Closed());
  std::filesystem::remove_all(dir);
}

// The list's rows keep their columns for the widest values: a practice mark, seven digits of
// score, rank 99, the length and the clear's mark each start in the same cell whatever the rest.
TEST(Theatre, TheListsRowsKeepTheirColumns) {
  auto entry = [](bool practice, int32_t score, int32_t rank, int64_t frames, bool cleared) {
    TheatreEntry t;
    t.practice = practice;
    t.when = "12-18 11:40";
    t.score = score;
    t.rank = rank;
    t.frames = frames;
    t.cleared = cleared;
    return t;
  };
  const std::vector<TheatreEntry> rows = {
      entry(false, 103900, 3, 11435, true), entry(true, 0, 1, 240, false),
      entry(false, 9999999, 99, 35999, true), entry(true, 4500, 12, 3600, true)};
  const std::string first = TheatreRow(rows[0]);
  EXPECT_EQ(first, "  12-18 11:40  103900 R3  3:10 CLEAR");
  EXPECT_EQ(TheatreRow(rows[1]), "P 12-18 11:40       0 R1  0:04");
  for (const TheatreEntry& t : rows) {
    const std::string row = TheatreRow(t);
    EXPECT_LE(row.size(), 36u) << row;
    EXPECT_EQ(row.find(" R"), first.find(" R")) << row;        // the score ends, the rank
    EXPECT_EQ(row.find(':', 16), first.find(':', 16)) << row;  // the length's minutes
    if (t.cleared) {
      EXPECT_EQ(row.find("CLEAR"), first.find("CLEAR")) << row;
    }
  }
  TheatreEntry damaged = entry(true, 0, 0, 0, false);
  damaged.refused = "DAMAGED: no frames";
  EXPECT_EQ(TheatreRow(damaged), "P 12-18 11:40 DAMAGED");
}

// ---------------------------------------------------------------------------------------------
// The theatre's states

std::string BuiltDemo() {
  return (std::filesystem::path(XELTO_GAME_DIR) / "data/demo.xrp").string();
}

Replay LoadedDemo() {
  Replay demo;
  std::string error;
  EXPECT_TRUE(LoadReplay(BuiltDemo(), demo, &error)) << error;
  return demo;
}

// A game started and left paused: every paused frame is recorded, however long it waits.
Replay PausedGame(int64_t frames) {
  std::vector<Replay> kept;
  test::Sim sim(BuiltStage(), test::DefaultIni(), [&kept](SessionSetup& s) {
    s.onReplay = [&kept](const Replay& r) { kept.push_back(r); };
  });
  sim.Step(test::Press(1));
  sim.Step({}, {27});
  while (sim.Frames() < frames) sim.Step();
  sim.Step({}, {82});  // R: back to the title, the game's last frame
  sim.Step();
  EXPECT_EQ(kept.size(), 1u);
  return kept.empty() ? Replay{} : kept[0];
}

constexpr size_t kMostStateBytes =
    (Theatre::kSpreadStates + Theatre::kNearStates) * (sizeof(WorldState) + 16);

// However long the replay, a few megabytes of states; every seek lands on the recorded state.
TEST(TheatreStates, FewWhateverTheLengthAndEverySeekLandsOnTheRecordedState) {
  static_assert(kMostStateBytes < 4 * kMiB);
  const Replay demo = LoadedDemo();
  PracticeRun p(test::DefaultIni(3));
  p.sim.Step();
  Theatre theatre(p.sim.Session());
  std::string error;
  ASSERT_TRUE(theatre.Begin(demo, &error)) << error;
  EXPECT_LE(theatre.StateBytes(), kMostStateBytes);
  // On to the end and back to the start, five seconds a seek: each lands on a recorded hash.
  size_t landed = 0;
  for (const auto& [way, seeks] : {std::pair{1, 38}, std::pair{-1, 37}}) {
    for (int32_t n = 0; n < seeks; ++n) {
      theatre.Frame({.seek = way});
      EXPECT_LE(theatre.StateBytes(), kMostStateBytes);
      const int64_t at = theatre.FrameNo();
      if (at % kReplayHashEvery != 0) continue;
      ASSERT_LE(static_cast<size_t>(at / kReplayHashEvery), demo.hashes.size());
      EXPECT_EQ(p.Hash(), demo.hashes[static_cast<size_t>(at / kReplayHashEvery - 1)].second)
          << "after a seek to frame " << at;
      ++landed;
    }
  }
  EXPECT_EQ(landed, 75u);
  theatre.Frame({.seek = 1000});
  EXPECT_EQ(theatre.FrameNo(), demo.frames);
  EXPECT_EQ(p.Hash(), demo.final);
  theatre.Leave();

  // A game paused for over ten minutes keeps no more.
  const Replay paused = PausedGame(40000);
  ASSERT_EQ(paused.frames, 40000);
  ASSERT_TRUE(theatre.Begin(paused, &error)) << error;
  EXPECT_LE(theatre.StateBytes(), kMostStateBytes);
  for (int32_t n = 0; n < 200; ++n) theatre.Frame({.seek = n % 3 == 0 ? -1 : 1});
  EXPECT_LE(theatre.StateBytes(), kMostStateBytes);
  theatre.Leave();
}

// Attract mode checks and plays the first minute: a game that goes otherwise only later still
// shows, where the theatre refuses it; a check in steps ends as the check at once does.
TEST(TheatreStates, AReachChecksThatFarAndAStepwiseCheckEndsAsAWholeOne) {
  Replay late = LoadedDemo();
  for (int64_t k = 5000; k < 5100; ++k) {
    FrameInput in = late.input[k];
    in.state = {1, 1, 0};
    late.input.Set(k, in);
  }
  PracticeRun p(test::DefaultIni(3));
  p.sim.Step();
  const uint64_t title = p.Hash();
  Theatre theatre(p.sim.Session());
  std::string error;
  EXPECT_FALSE(theatre.Begin(late, &error));
  EXPECT_EQ(error, "replay out of sync at frame 5100");
  EXPECT_EQ(p.Hash(), title);
  ASSERT_TRUE(theatre.Begin(late, &error, AttractMode::kDemoFrames + 1)) << error;
  EXPECT_EQ(theatre.LastFrame(), AttractMode::kDemoFrames + 1);
  int64_t shown = 0;
  while (theatre.Frame({}) == TheatreStep::kPlayed) ++shown;
  EXPECT_EQ(shown, AttractMode::kDemoFrames + 1);
  theatre.Leave();
  EXPECT_EQ(p.Hash(), title);

  for (const bool spoilt : {false, true}) {
    ASSERT_TRUE(theatre.Start(spoilt ? late : LoadedDemo(), &error)) << error;
    TheatreCheck step = TheatreCheck::kChecking;
    int32_t calls = 0, percent = -1;
    while ((step = theatre.Check(0, &error)) == TheatreCheck::kChecking) {
      EXPECT_GE(theatre.CheckedPercent(), percent);
      percent = theatre.CheckedPercent();
      ++calls;
    }
    EXPECT_GT(calls, 10) << "a check of no time runs a few hundred frames a step";
    EXPECT_EQ(step, spoilt ? TheatreCheck::kRefused : TheatreCheck::kReady);
    if (spoilt) {
      EXPECT_EQ(error, "replay out of sync at frame 5100");
      EXPECT_EQ(p.Hash(), title);
      EXPECT_FALSE(theatre.Active());
    } else {
      EXPECT_TRUE(theatre.Active());
      theatre.Leave();
    }
  }
  // Given up half way, everything is as before.
  ASSERT_TRUE(theatre.Start(LoadedDemo(), &error)) << error;
  EXPECT_EQ(theatre.Check(0, &error), TheatreCheck::kChecking);
  theatre.Leave();
  EXPECT_FALSE(theatre.Checking());
  EXPECT_EQ(p.Hash(), title);
  EXPECT_TRUE(p.sim.Session().Running());
}

// ---------------------------------------------------------------------------------------------
// The replays on the shelf

// A chooser that plays nothing.
class AtOnceForTest final : public TheatreChooser {
 public:
  TheatreChoice Choose(const TheatreEntry&) override {
    return {TheatreChoice::Kind::kRefused, "NO"};
  }
  TheatreChoice Follow() override { return {TheatreChoice::Kind::kRefused, "NO"}; }
  void Drop() override {}
};

struct ShelfFolder {
  ShelfFolder() {
    char tmpl[] = "/tmp/xelto-shelf-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~ShelfFolder() { std::filesystem::remove_all(dir); }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::filesystem::path dir;
};

// The list from the headers alone: a replay damaged after its header is listed and refused only
// once it is read whole; a folder read again reads only the files new or changed.
TEST(ReplayShelf, ListsByTheHeadersAndReadsAgainOnlyWhatChanged) {
  ShelfFolder f;
  const std::string demo = FormatReplay(LoadedDemo());
  const uint64_t stage = LoadedDemo().stage;
  f.Put("20261218-114100-103900.xrp", demo);
  std::string cut = demo.substr(0, demo.size() / 2);
  f.Put("20261218-120000-103900.xrp", cut);
  f.Put("20261218-130000-10.xrp", "XELTO-REPLAY 1\nbroken\n");
  f.Put("notes.txt", "not a replay");
  ASSERT_EQ(::mkfifo((f.dir / "20261218-140000-5.xrp").c_str(), 0644), 0);
  ReplayShelf shelf(f.dir, stage, ReplayShelf::Mode::kCaller);
  EXPECT_EQ(shelf.Refresh(), 1u);
  EXPECT_EQ(shelf.Readings(), 1u);
  std::vector<TheatreEntry> list = *shelf.Entries();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].refused, "DAMAGED: a pipe, not a file");
  EXPECT_EQ(list[1].refused, "DAMAGED: replay line 2: unknown header line");
  EXPECT_EQ(list[2].refused, "");  // cut short after its header: the header says nothing of it
  EXPECT_EQ(list[2].score, 103900);
  EXPECT_EQ(list[3].frames, 11435);
  EXPECT_EQ(shelf.HeadersRead(), 4);
  shelf.Refresh();
  EXPECT_EQ(shelf.HeadersRead(), 4);
  f.Put("20261218-120000-103900.xrp", demo);
  f.Put("20261218-150000-7.xrp", demo);
  std::filesystem::remove(f.dir / "20261218-130000-10.xrp");
  shelf.Refresh();
  EXPECT_EQ(shelf.HeadersRead(), 6);
  EXPECT_EQ(shelf.Entries()->size(), 4u);
  // Read whole, the cut one says why, naming the file.
  shelf.Load(f.dir / "20261218-114100-103900.xrp");
  auto whole = shelf.TakeLoaded();
  ASSERT_TRUE(whole && whole->ok) << (whole ? whole->error : "nothing");
  EXPECT_EQ(whole->replay.frames, 11435);
  EXPECT_FALSE(shelf.TakeLoaded());
}

// Thousands of replays are read on the shelf's thread: the caller never waits for them.
TEST(ReplayShelf, ReadsOnItsThreadAndTheListComesWhenItIsRead) {
  ShelfFolder f;
  const std::string demo = FormatReplay(LoadedDemo());
  for (int32_t i = 0; i < 2000; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "2026%04d-000000-%d.xrp", 101 + i, i);
    f.Put(name, demo);
  }
  ReplayShelf shelf(f.dir, LoadedDemo().stage);
  const uint64_t reading = shelf.Refresh();
  auto list = MakeTheatreList(
      [&]() -> std::optional<std::vector<TheatreEntry>> {
        if (shelf.Readings() < reading) return std::nullopt;
        return *shelf.Entries();
      },
      std::make_shared<AtOnceForTest>());
  for (int32_t k = 0; k < 6000 && list->Size() == 0; ++k) {
    if (list->Said() != "READING THE REPLAYS") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    list->Tick();
  }
  EXPECT_EQ(list->Size(), 2000u);
  EXPECT_EQ(list->Said(), "");
}

// Through the list: a chosen replay is read on the shelf's thread and checked a few
// milliseconds a frame, the list saying so, until it plays; Esc meanwhile gives it up.
TEST(ReplayShelf, AChosenReplayIsReadAndCheckedOverFramesThenPlays) {
  ShelfFolder f;
  f.Put("20261218-114100-103900.xrp", FormatReplay(LoadedDemo()));
  Replay late = LoadedDemo();
  FrameInput moved = late.input[9000];
  moved.state = {1, 1, 0};
  late.input.Set(9000, moved);  // seen at the next hash
  f.Put("20261218-120000-103900.xrp", FormatReplay(late));
  PracticeRun p(test::DefaultIni(3));
  p.sim.Step();
  const uint64_t title = p.Hash();
  ReplayShelf shelf(f.dir, p.sim.Session().Shell().StageFingerprint());
  Theatre theatre(p.sim.Session());
  std::vector<std::string> chosen, playing;
  auto name = [](std::vector<std::string>& to) {
    return [&to](const std::filesystem::path& file) { to.push_back(file.filename().string()); };
  };
  // No time a frame: the check runs a few hundred frames each (the window's 8 ms may hold the
  // whole demo on a fast machine).
  auto chooser = std::make_shared<ShelfChooser>(shelf, theatre, name(chosen), name(playing), 0.0);
  const uint64_t reading = shelf.Refresh();
  auto open = [&] {
    return MakeTheatreList(
        [&]() -> std::optional<std::vector<TheatreEntry>> {
          if (shelf.Readings() < reading) return std::nullopt;
          return *shelf.Entries();
        },
        chooser, f.dir / "20261218-114100-103900.xrp");
  };
  // Ticks, a frame each, until `done` (within a minute however loaded the machine).
  auto until = [](MenuScreen& list, const std::function<bool()>& done) {
    std::set<std::string> said;
    for (int32_t k = 0; k < 6000 && !done(); ++k) {
      list.Tick();
      said.insert(list.Said());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return said;
  };
  auto list = open();
  until(*list, [&] { return list->Size() == 2; });
  ASSERT_EQ(list->Size(), 2u);
  EXPECT_EQ(list->Cursor(), 1);  // on the replay named
  // The spoilt one: refused with the frame where it goes otherwise.
  list->Handle({ScreenMove::Up, 0, -1});
  list->Handle({ScreenMove::Choose, 0, -1});
  until(*list, [&] { return list->Said().starts_with("REPLAY OUT"); });
  EXPECT_EQ(list->Said(), "REPLAY OUT OF SYNC AT FRAME 9300");
  EXPECT_FALSE(theatre.Active());
  EXPECT_EQ(p.Hash(), title);
  // Moves are not taken while a replay is on its way; Esc gives it up.
  list->Handle({ScreenMove::Choose, 0, -1});
  list->Handle({ScreenMove::Down, 0, -1});
  EXPECT_EQ(list->Cursor(), 0);
  list->Handle({ScreenMove::Close, 0, -1});
  EXPECT_TRUE(list->Closed());
  EXPECT_FALSE(theatre.Checking());
  EXPECT_EQ(p.Hash(), title);
  // The good one plays once checked; the list said how far the check had come meanwhile.
  list = open();
  until(*list, [&] { return list->Size() == 2; });
  list->Handle({ScreenMove::Choose, 0, -1});
  const std::set<std::string> said = until(*list, [&] { return list->Closed(); });
  ASSERT_TRUE(list->Closed());
  EXPECT_TRUE(theatre.Active());
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& s) {
    return s.starts_with("CHECKING THE REPLAY");
  }));
  EXPECT_EQ(playing, std::vector<std::string>{"20261218-114100-103900.xrp"});
  EXPECT_EQ(chosen.size(), 3u);
  theatre.Leave();
  EXPECT_EQ(p.Hash(), title);
}

// ---------------------------------------------------------------------------------------------
// The attract mode

TEST(Attract, TheCommittedDemoIsTheRankThreeClearAndPlaysBackToItsFinalHash) {
  Replay demo;
  std::string error;
  ASSERT_TRUE(LoadReplay(BuiltDemo(), demo, &error)) << error;
  EXPECT_TRUE(demo.cleared);
  EXPECT_EQ(demo.rank, 3);
  test::Sim sim(BuiltStage(), test::DefaultIni(), [&demo](SessionSetup& s) { s.playback = demo; });
  ASSERT_TRUE(sim.started);
  while (sim.Session().Running()) sim.Step();
  EXPECT_EQ(sim.Session().Status(), 0);
  EXPECT_TRUE(sim.Session().Playback()->Done());
  EXPECT_EQ(StateHash(sim.World()), demo.final);
}

TEST(Attract, AfterThirtySecondsIdleADemoPlaysAndTheTitleComesBackAsItWas) {
  PracticeRun p(test::DefaultIni(4));
  const std::filesystem::path replays = p.sim.folder.Path("replays");
  ReplayShelf shelf(replays, p.sim.Session().Shell().StageFingerprint(),
                    ReplayShelf::Mode::kCaller);
  AttractMode attract(p.sim.Session(), shelf, BuiltDemo());
  // The title's rank moved to 6, a hi score of the player's.
  for (int k = 0; k < 2; ++k) {
    p.sim.Step(test::Press(0, 1));
    p.sim.Step();
  }
  p.sim.World().hiScore = 500;
  const WorldState title = p.sim.World();
  const FrameInput nothing{};
  auto idle = [&](int64_t frames) {
    for (int64_t k = 0; k < frames; ++k) {
      if (attract.Idle(nothing)) return k + 1;
      p.sim.Step();
    }
    return int64_t{0};
  };
  // A press starts the count again.
  EXPECT_EQ(idle(1000), 0);
  EXPECT_FALSE(attract.Idle({test::Press(1), {}}));
  p.sim.Step(test::Press(1));
  p.sim.World() = title;  // the press started no game: the title is as it was
  EXPECT_EQ(idle(AttractMode::kIdleFrames), AttractMode::kIdleFrames);
  ASSERT_TRUE(attract.Active());
  EXPECT_EQ(attract.Playing().Frames(), 11435);  // no game kept: the demo
  for (int k = 0; k < 600; ++k) ASSERT_TRUE(attract.Frame(nothing));
  EXPECT_GT(p.sim.World().score, 0);
  // Any press ends it: the title as it was left.
  EXPECT_FALSE(attract.Frame({test::Press(1), {}}));
  EXPECT_FALSE(attract.Active());
  EXPECT_EQ(StateHash(p.sim.World()), StateHash(title));
  EXPECT_EQ(p.sim.World().rank, 6);
  EXPECT_EQ(p.sim.World().hiScore, 500);
  // The fire button that ended it, still held, starts no game; pressed again, it does.
  for (const auto& [state, gameState] :
       std::vector<std::pair<InputState, int32_t>>{{test::Press(1), kStateTitle},
                                                   {test::Press(1), kStateTitle},
                                                   {{}, kStateTitle},
                                                   {test::Press(1), kStateStart}}) {
    FrameInput in{state, {}};
    attract.HoldBack(in);
    p.sim.Step(in.state);
    EXPECT_EQ(p.sim.World().state, gameState);
  }
  p.sim.World() = title;

  // With a game of the player's kept, that one; and 60 s at most.
  const Replay mine = PlayersGame();
  std::string error;
  ASSERT_TRUE(SaveReplay(replays, mine, &error)) << error;
  EXPECT_EQ(idle(AttractMode::kIdleFrames), AttractMode::kIdleFrames);
  ASSERT_TRUE(attract.Active());
  EXPECT_EQ(attract.Playing().Frames(), mine.frames);
  int64_t shown = 0;
  while (attract.Frame(nothing)) ++shown;
  EXPECT_EQ(shown, std::min<int64_t>(mine.frames, AttractMode::kDemoFrames));
  EXPECT_EQ(StateHash(p.sim.World()), StateHash(title));
}

}  // namespace
}  // namespace xelto
