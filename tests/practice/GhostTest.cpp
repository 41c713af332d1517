// The ghost of practice: the player's best kept game of the rank, chosen by the replays' headers,
// lined up with the practice game by the stage and run beside it frame for frame, its state
// checked against its replay's hashes every 300 frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "practice/Ghost.h"
#include "practice/Practice.h"
#include "world/Stage.h"
#include "world/StateHash.h"

namespace xelto {
namespace {

std::string BuiltStage() {
  std::ifstream f(std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The committed rank-3 clear, played from start-up and recorded as the game records a game.
const Replay& RecordedClear() {
  static const Replay clear = [] {
    std::vector<FrameInput> frames;
    std::string error;
    EXPECT_TRUE(LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt",
                                frames, &error))
        << error;
    std::vector<Replay> kept;
    test::Sim sim(BuiltStage(), test::DefaultIni(1), [&kept](SessionSetup& s) {
      s.onReplay = [&kept](const Replay& r) { kept.push_back(r); };
    });
    for (const FrameInput& f : frames) {
      if (!sim.Step(f.state, f.keys)) break;
    }
    sim.Finish();
    EXPECT_EQ(kept.size(), 1u);
    return kept.empty() ? Replay{} : kept.front();
  }();
  return clear;
}

std::shared_ptr<const RulesOnly> Rules() {
  auto rules = std::make_shared<RulesOnly>();
  std::string error;
  EXPECT_TRUE(ParseStage(BuiltStage(), "stage", rules->stage, &error)) << error;
  rules->stageFingerprint = test::Sim(BuiltStage()).Shell().StageFingerprint();
  return rules;
}

auto StagePoint(const WorldState& w) {
  return std::tuple(w.eventIndex, w.stageClock, w.stageFrame);
}

// A practice game at rank 3 from start point `start`, with a ghost of the recorded clear.
struct GhostBeside {
  explicit GhostBeside(int32_t start) : sim(BuiltStage()), practice(sim.Session()) {
    PracticeChoice c;
    c.start = start;
    c.rank = 3;
    c.lives = kUnlimitedLives;  // the player does nothing; the stage goes on all the same
    std::string error;
    EXPECT_TRUE(practice.Begin(c, &error)) << error;
    ghost = Ghost::Start(RecordedClear(), Rules(), sim.World(), &error);
    EXPECT_NE(ghost, nullptr) << error;
  }
  test::Sim sim;
  PracticeSession practice;
  std::unique_ptr<Ghost> ghost;
};

TEST(Ghost, TheRecordedClearPlaysOutInStepFromTheStageStart) {
  const Replay& clear = RecordedClear();
  ASSERT_TRUE(clear.cleared);
  ASSERT_EQ(clear.rank, 3);
  ASSERT_GT(clear.hashes.size(), 30u);  // a hash every 300 frames
  GhostBeside g(0);
  ASSERT_NE(g.ghost, nullptr);
  // It stands where practice starts, ship under control.
  EXPECT_EQ(StagePoint(g.ghost->World()), StagePoint(g.sim.World()));
  EXPECT_GT(g.ghost->FramesToLineUp(), 0);
  bool shown = false;
  while (g.ghost->Step()) shown |= g.ghost->Ship().has_value();
  EXPECT_TRUE(shown);
  EXPECT_EQ(g.ghost->OutOfStep(), "");
  EXPECT_EQ(g.ghost->FramesToLineUp() + g.ghost->Frames(), clear.frames);
  EXPECT_EQ(StateHash(g.ghost->World()), clear.final);
}

TEST(Ghost, LinesUpWithEachStartPointAndKeepsToThePracticeGamesStage) {
  StageScript stage;
  std::string error;
  ASSERT_TRUE(ParseStage(BuiltStage(), "stage", stage, &error)) << error;
  const auto points = static_cast<int32_t>(StartPoints(stage).size());
  ASSERT_GE(points, 3);
  int64_t before = -1;
  for (const int32_t start : {0, 1, points - 1}) {
    SCOPED_TRACE(start);
    GhostBeside g(start);
    ASSERT_NE(g.ghost, nullptr);
    EXPECT_GT(g.ghost->FramesToLineUp(), before);  // later points, more frames run unseen
    before = g.ghost->FramesToLineUp();
    for (int k = 0; k < 600; ++k) {
      ASSERT_EQ(g.practice.Frame({}, {}), PracticeStep::kPlayed);
      ASSERT_TRUE(g.ghost->Step());
      ASSERT_EQ(StagePoint(g.ghost->World()), StagePoint(g.sim.World())) << k;
    }
  }
}

TEST(Ghost, AHashThatDiffersEndsItAtThatFrameAndAReplayThatCannotPlayIsNone) {
  // The state hash of frame 300 * (k + 1) changed: the ghost ends right after that frame.
  for (const size_t k : {size_t{2}, size_t{20}}) {
    SCOPED_TRACE(k);
    Replay bad = RecordedClear();
    ASSERT_LT(k, bad.hashes.size());
    bad.hashes[k].second ^= 1;
    test::Sim sim(BuiltStage());
    PracticeSession practice(sim.Session());
    std::string error;
    ASSERT_TRUE(practice.Begin({.start = 0, .rank = 3}, &error)) << error;
    auto ghost = Ghost::Start(bad, Rules(), sim.World(), &error);
    ASSERT_NE(ghost, nullptr) << error;
    while (ghost->Step()) {
    }
    const int64_t frame = bad.hashes[k].first;
    EXPECT_EQ(ghost->OutOfStep(), "replay out of sync at frame " + std::to_string(frame));
    EXPECT_EQ(ghost->FramesToLineUp() + ghost->Frames(), frame);
    EXPECT_FALSE(ghost->Step());  // ended for good
  }
  test::Sim sim(BuiltStage());
  std::string why;
  Replay practiceGame = RecordedClear();
  practiceGame.practice = ReplayPractice{};
  EXPECT_EQ(Ghost::Start(practiceGame, Rules(), sim.World(), &why), nullptr);
  EXPECT_NE(why, "");
  Replay otherStage = RecordedClear();
  otherStage.stage ^= 1;
  why.clear();
  EXPECT_EQ(Ghost::Start(otherStage, Rules(), sim.World(), &why), nullptr);
  EXPECT_NE(why, "");
}

TEST(Ghost, TheBestIsTheHighestNormalGameOfTheRankTheMostRecentOfEqualOnes) {
  auto entry = [](const char* name, int32_t score, int32_t rank, bool practice = false,
                  const char* refused = "") {
    TheatreEntry e;
    e.path = name;
    e.score = score;
    e.rank = rank;
    e.frames = 100;
    e.practice = practice;
    e.refused = refused;
    return e;
  };
  // The most recent first, as the shelf lists them.
  const std::vector<TheatreEntry> kept = {
      entry("practice-9.xrp", 900000, 3, true),
      entry("8.xrp", 800000, 3, false, "another stage"),
      entry("7.xrp", 700000, 4),
      entry("6.xrp", 5000, 3),
      entry("5.xrp", 5000, 3),
      entry("4.xrp", 1000, 3),
  };
  struct Case {
    int32_t rank;
    const char* best;
  } const cases[] = {{3, "6.xrp"}, {4, "7.xrp"}, {5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    const auto best = BestKeptGame(kept, c.rank);
    if (!c.best) {
      EXPECT_FALSE(best.has_value());
    } else {
      ASSERT_TRUE(best.has_value());
      EXPECT_EQ(best->string(), c.best);
    }
  }
  EXPECT_FALSE(BestKeptGame({}, 3).has_value());
}

}  // namespace
}  // namespace xelto
