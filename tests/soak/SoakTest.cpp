// A long run of the whole program on the real stage with random play at several ranks, checking
// after every frame what the object world relies on. The number of frames is XELTO_SOAK_FRAMES
// (all ranks together; scripts/soak.sh sets it), or a short run by default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "Invariants.h"
#include "SimFixture.h"
#include "shell/GameShell.h"

namespace xelto {
namespace {

constexpr int64_t kDefaultFrames = 20000;
// The share of one rank from which on the soak must clear the stage and see every move of the
// boss (CI runs 32,000 a rank): at rank 99 the road through the boss's moves is about 27,000.
constexpr int64_t kClearingShare = 32000;

int64_t TotalFrames() {
  const char* env = std::getenv("XELTO_SOAK_FRAMES");
  if (env == nullptr || *env == '\0') return kDefaultFrames;
  return std::max<int64_t>(1, std::atoll(env));
}

// The boss core: its Mode runs through the fight (0..7), the blow that breaks it (8) and its death
// sequence (9, 10).
constexpr int32_t kCoreModes = 11;
constexpr int32_t kCoreFights = 2;    // the mode in which the fight proper begins (circling)
constexpr int32_t kCoreRestarts = 7;  // the last of the fight's round, before it circles again
constexpr int32_t kTopUpShips = 30;

const GameObject* FindCore(const WorldState& w) {
  for (const GameObject& o : w.objects) {
    if (o.Used && o.Kind == kKindBossCore) return &o;
  }
  return nullptr;
}

// Random play: the stick held in one direction for a while, the shot mostly held and sometimes
// tapped, a dash now and then, and rarely the window's keys (pause and back, R to the title, a
// pause that ends the program). On the title screen it only presses and releases the buttons,
// so the rank stays the one the run was set up with.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

  bool holdFire = false;

  // `windowKeys`: now and then the window's keys too (Esc, R, others).
  FrameInput Next(const WorldState& w, bool windowKeys) {
    const int32_t state = w.state;
    FrameInput in;
    if (state == kStateTitle) {
      in.state.buttons = (titleToggle_ ^= 1u);
      return in;
    }
    if (stickLeft_-- <= 0) {
      sx_ = Pick(3) - 1;
      sy_ = Pick(3) - 1;
      stickLeft_ = 5 + Pick(55);
    }
    if (shotLeft_-- <= 0) {
      shotHeld_ = Pick(4) != 0;
      shotLeft_ = shotHeld_ ? 30 + Pick(300) : Pick(20);
    }
    const bool tap = !shotHeld_ && Pick(3) == 0;
    const bool dash = dashLeft_ > 0 || Pick(150) == 0;
    if (dashLeft_ > 0) {
      --dashLeft_;
    } else if (dash) {
      dashLeft_ = Pick(12);
    }
    in.state = {sx_, sy_, (shotHeld_ || tap ? 1u : 0u) | (dash ? 2u : 0u)};
    // Facing the boss, it mostly lines up with the core and keeps firing, so that the stage gets
    // cleared now and then, and so with a formation, whose end leaves a power-up; or it holds its
    // fire, so that the boss lives through all its moves.
    if (holdFire) {
      in.state.buttons &= ~1u;
    } else if (const GameObject* target = Target(w); target != nullptr && Pick(4) != 0) {
      const int32_t dy = target->Y / 32 - w.objects[0].Y / 32;
      in.state.sy = dy > 4 ? 1 : dy < -4 ? -1 : 0;
      in.state.buttons |= 1u;
    }
    if (!windowKeys) return in;
    if (state == kStatePause) {
      // Mostly back to the game with some key; sometimes R, rarely Esc again (the program ends).
      const int32_t r = Pick(100);
      in.keys.push_back(r == 0   ? kKeyEscape
                        : r < 10 ? kKeyR
                                 : static_cast<uint16_t>(32 + Pick(60)));
    } else if (Pick(2500) == 0) {
      in.keys.push_back(kKeyEscape);
    } else if (Pick(20000) == 0) {
      in.keys.push_back(kKeyR);
    } else if (Pick(1500) == 0) {
      in.keys.push_back(static_cast<uint16_t>(Pick(256)));
    }
    // A key may lead to the title screen within this frame (R, or leaving a pause entered there),
    // where the stick would change the rank.
    if (!in.keys.empty()) in.state = {};
    return in;
  }

 private:
  // The boss core, else the first member of a formation.
  static const GameObject* Target(const WorldState& w) {
    if (const GameObject* core = FindCore(w)) return core;
    for (const GameObject& o : w.objects) {
      if (o.Used && o.Kind == kKindWave) return &o;
    }
    return nullptr;
  }
  int32_t Pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng_); }

  std::mt19937 rng_;
  int32_t sx_ = 0, sy_ = 0, stickLeft_ = 0;
  bool shotHeld_ = false;
  int32_t shotLeft_ = 0, dashLeft_ = 0;
  uint32_t titleToggle_ = 0;
};

// Where in the stage a world is: the stage's events in parts of eight, and the boss once it has
// begun to fight.
constexpr int32_t kEventsPerSection = 8;
constexpr int32_t kBossSection = (kMaxEvents + kEventsPerSection - 1) / kEventsPerSection;

int32_t SectionOf(const WorldState& w) {
  const GameObject* core = FindCore(w);
  if (core != nullptr && core->Mode >= kCoreFights) return kBossSection;
  return w.eventIndex / kEventsPerSection;
}

struct SoakStats {
  int64_t frames = 0, games = 0, restarts = 0, clears = 0, rewinds = 0, episodes = 0;
  int32_t maxObjects = 0;
  int32_t maxEventIndex = 0;
  std::array<bool, kTypeCount> kindsSeen{};
  std::array<bool, kCoreModes> bossModes{};

  std::string BossModes() const {
    std::string s;
    for (int32_t m = 0; m < kCoreModes; ++m) {
      if (bossModes[static_cast<size_t>(m)]) s += (s.empty() ? "" : ",") + std::to_string(m);
    }
    return s.empty() ? "none" : s;
  }
  int32_t Kinds() const {
    return static_cast<int32_t>(std::count(kindsSeen.begin() + 1, kindsSeen.end(), true));
  }
  std::string KindsNotSeen() const {
    std::string s;
    for (int32_t k = 1; k < kTypeCount; ++k) {
      if (!kindsSeen[static_cast<size_t>(k)]) s += " " + std::to_string(k);
    }
    return s.empty() ? "" : " (not:" + s + ")";
  }
};

// One rank's soak: the whole program on the real stage, the world's invariants checked after
// every frame.
class SoakRun {
 public:
  SoakRun(int32_t rank, const std::string& ini) : rank_(rank), ini_(ini) { Restart(); }

  const WorldState& World() { return run_->World(); }
  int32_t EventCount() { return run_->Shell().Stage().eventCount; }
  bool Started() const { return started_; }

  // The world a save state holds, as if the program had just run up to it.
  void Load(const WorldState& w) {
    run_->World() = w;
    before_ = w;
    savedAt_ = -1;
  }

  // One frame of `player`'s input; false when an invariant broke (reported by gtest). With
  // `topUp` the ship is never the last one (a test-only change to the world, so that play goes on
  // to the boss whatever happens); otherwise a lost ship usually takes the world back a few
  // seconds, to a save state of the run, and the player tries again (one loss in 64 stands).
  bool Frame(RandomPlayer& player, bool topUp) {
    const int32_t state = run_->World().state;
    const FrameInput in = player.Next(run_->World(), !topUp);
    if (!run_->Step(in)) {
      // Esc on the pause screen ended the program: start it again, as a player would.
      run_->Finish();
      Restart();
      ++stats.restarts;
      return started_;
    }
    WorldState& w = run_->World();
    // The object update ran when the stage clock's frame divider moved on (it counts 0..15 in
    // every object update and in nothing else; a new game sets it to 0).
    const bool newGame = state == kStateTitle && w.state == kStateStart;
    const bool objMainRan = !newGame && w.stageFrame == (before_.stageFrame + 1) % 16;
    const std::string broken = test::CheckInvariants(w, before_, objMainRan);
    EXPECT_EQ(broken, "") << "rank " << rank_ << ", frame " << stats.frames
                          << " of this rank (state " << state << " -> " << w.state << ")";
    EXPECT_EQ(w.rank, rank_) << "frame " << stats.frames;
    if (!broken.empty() || w.rank != rank_) return false;
    Count(state, w);
    // At high ranks several bullets can take a ship each in one frame.
    if (topUp && w.state == kStatePlay && w.shipsLeft < kTopUpShips) w.shipsLeft = kTopUpShips;
    if (!topUp && w.state == kStatePlay && w.shipsLeft < before_.shipsLeft && savedAt_ >= 0 &&
        rewindRng_() % 64 != 0) {
      w = saves_[0];
      ++stats.rewinds;
    } else if (w.state == kStatePlay && w.objects[0].Used && w.objects[0].Flash == 0 &&
               stats.frames % 180 == 0) {
      saves_[0] = savedAt_ >= 0 ? saves_[1] : w;
      saves_[1] = w;
      savedAt_ = stats.frames;
    }
    if (w.state != kStatePlay) savedAt_ = -1;
    before_ = w;
    return true;
  }

  void Finish() { run_->Finish(); }

  SoakStats stats;

 private:
  void Restart() {
    run_ = std::make_unique<HeadlessRun>(ini_);
    started_ = run_->Start();
    EXPECT_TRUE(started_);
    before_ = run_->World();
    savedAt_ = -1;
  }

  void Count(int32_t stateBefore, const WorldState& w) {
    ++stats.frames;
    if (stateBefore == kStateTitle && w.state == kStateStart) ++stats.games;
    if (stateBefore != kStateClear && w.state == kStateClear) ++stats.clears;
    stats.maxObjects = std::max(stats.maxObjects, w.objectCount);
    stats.maxEventIndex = std::max(stats.maxEventIndex, w.eventIndex);
    for (const GameObject& o : w.objects) {
      if (!o.Used || o.Kind < 0 || o.Kind >= kTypeCount) continue;
      stats.kindsSeen[static_cast<size_t>(o.Kind)] = true;
      if (o.Kind == kKindBossCore && o.Mode >= 0 && o.Mode < kCoreModes)
        stats.bossModes[static_cast<size_t>(o.Mode)] = true;
    }
  }

  int32_t rank_;
  std::string ini_;
  std::unique_ptr<HeadlessRun> run_;
  bool started_ = false;
  WorldState before_{};
  std::array<WorldState, 2> saves_{};
  int64_t savedAt_ = -1;
  std::mt19937 rewindRng_{1};
};

class Soak : public ::testing::TestWithParam<int32_t> {};

// Random play loses its ships long before the boss at any rank, so the soak first plays the stage
// through with its ships topped up, keeping a save state (the world copies as a whole) where each
// part of the stage begins and where each of the boss's moves begins, and goes on to the boss's
// end. Then it plays from those save states in turn, by the game's own rules (a lost ship mostly
// rewinds a few seconds), each for a while or until the title screen is back: the whole stage,
// every type, every boss mode and the boss's death get their share of the frames.
TEST_P(Soak, InvariantsHoldEveryFrame) {
  const int32_t rank = GetParam();
  const int64_t frames = TotalFrames() / 4;
  test::GameFolder folder;
  const std::filesystem::path stage = std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat";
  ASSERT_TRUE(std::filesystem::exists(stage)) << "the build's stage is missing: " << stage;
  std::filesystem::copy_file(stage, folder.Path("data/stage01.dat"));
  folder.Write("Xelto.ini", test::DefaultIni(rank));

  RandomPlayer player(static_cast<uint32_t>(rank) * 7919u + 1u);
  SoakRun soak(rank, folder.Path("Xelto.ini").string());
  ASSERT_TRUE(soak.Started());
  std::vector<WorldState> stageStates, bossStates;  // in the order play reached them
  std::array<bool, kBossSection> sectionKept{};
  std::array<bool, kCoreModes> modeKept{};
  // The road: from the title screen to the boss; then, holding fire, through all its moves (at
  // rank 99 it chases the ship for 99 seconds, then fires missiles as long); then on to its end
  // and back to the title screen. Ships topped up all the way.
  enum class Road { kToTheBoss, kThroughItsMoves, kToItsEnd } road = Road::kToTheBoss;
  bool cleared = false;
  while (soak.stats.frames < frames) {
    player.holdFire = road == Road::kThroughItsMoves;
    if (!soak.Frame(player, true)) return;
    const WorldState& w = soak.World();
    const int32_t section = SectionOf(w);
    const bool playing = w.state == kStatePlay && w.objects[0].Used;
    if (playing && section < kBossSection && !sectionKept[static_cast<size_t>(section)]) {
      sectionKept[static_cast<size_t>(section)] = true;
      stageStates.push_back(w);
    }
    if (const GameObject* core = FindCore(w);
        playing && core != nullptr && core->Mode >= kCoreFights && core->Mode <= kCoreRestarts) {
      if (road == Road::kToTheBoss) road = Road::kThroughItsMoves;
      if (!modeKept[static_cast<size_t>(core->Mode)]) {
        modeKept[static_cast<size_t>(core->Mode)] = true;
        bossStates.push_back(w);
      }
      if (core->Mode == kCoreRestarts) road = Road::kToItsEnd;
    }
    cleared = cleared || w.state == kStateClear;
    if (cleared && w.state == kStateTitle) break;
  }
  const int64_t roadFrames = soak.stats.frames;
  // The soak proper, from the save states in turn, by the game's rules: every other episode from
  // one of the boss's, where the player fires at the core twice and holds its fire once. Each
  // episode's ship has another main weapon and volley (a test-only change), so that every kind of
  // shot flies.
  constexpr int64_t kEpisodeFrames = 3000;
  for (size_t nextStage = 0, nextBoss = 0; soak.stats.frames < frames && !stageStates.empty();
       ++soak.stats.episodes) {
    const int64_t e = soak.stats.episodes;
    const bool boss = e % 2 == 0 && !bossStates.empty();
    player.holdFire = boss && e % 6 == 4;
    WorldState start = boss ? bossStates[nextBoss++ % bossStates.size()]
                            : stageStates[nextStage++ % stageStates.size()];
    start.objects[0].Cnt6 = static_cast<int32_t>(1 + e % 3);  // main weapon: small, medium, large
    start.objects[0].Cnt7 = static_cast<int32_t>(1 + e / 3 % 3);  // shots per volley
    soak.Load(start);
    for (int64_t f = 0; f < kEpisodeFrames && soak.stats.frames < frames; ++f) {
      if (!soak.Frame(player, false)) return;
      if (soak.World().state == kStateTitle) break;
    }
  }
  soak.Finish();
  const SoakStats& s = soak.stats;
  std::printf(
      "soak rank %d: %lld frames (%lld to the boss's end with ships topped up, then %lld episodes "
      "from %zu save states), %d invariants each, %lld games, %lld restarts, %lld rewinds, "
      "%lld stage clears, boss modes %s, at most %d objects, events reached %d, %d of 32 types "
      "seen%s\n",
      rank, static_cast<long long>(s.frames), static_cast<long long>(roadFrames),
      static_cast<long long>(s.episodes), stageStates.size() + bossStates.size(),
      test::kInvariantCount, static_cast<long long>(s.games), static_cast<long long>(s.restarts),
      static_cast<long long>(s.rewinds), static_cast<long long>(s.clears), s.BossModes().c_str(),
      s.maxObjects, s.maxEventIndex, s.Kinds(), s.KindsNotSeen().c_str());
  // A share long enough for the road must clear the stage and see every part of the boss's life.
  if (frames >= kClearingShare) {
    EXPECT_GE(s.clears, 1) << "rank " << rank;
    // (Mode 0 lasts no frame: the core builds its parts in its first step, the frame it comes.)
    EXPECT_EQ(s.BossModes(), "1,2,3,4,5,6,7,8,9,10") << "rank " << rank;
    EXPECT_EQ(s.maxEventIndex, soak.EventCount()) << "rank " << rank;
    EXPECT_EQ(s.Kinds(), kTypeCount - 1) << "rank " << rank << s.KindsNotSeen();
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, Soak, ::testing::Values(1, 3, 10, 99),
                         [](const auto& info) { return "Rank" + std::to_string(info.param); });

}  // namespace
}  // namespace xelto
