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
#include "shell/GmMain.h"

namespace xelto {
namespace {

constexpr int64_t kDefaultFrames = 20000;

int64_t TotalFrames() {
  const char* env = std::getenv("XELTO_SOAK_FRAMES");
  if (env == nullptr || *env == '\0') return kDefaultFrames;
  return std::max<int64_t>(1, std::atoll(env));
}

// Random play: the stick held in one direction for a while, the shot mostly held and sometimes
// tapped, a dash now and then, and rarely the window's keys (pause and back, R to the title, a
// pause that ends the program). On the title screen it only presses and releases the buttons,
// so the rank stays the one the run was set up with.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

  FrameInput Next(const GmWorld& w) {
    const int32_t state = w.GmState;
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
    // cleared now and then.
    if (const TGmObj* core = BossCore(w); core != nullptr && Pick(4) != 0) {
      const int32_t dy = core->Y / 32 - w.GmObjs[0].Y / 32;
      in.state.sy = dy > 4 ? 1 : dy < -4 ? -1 : 0;
      in.state.buttons |= 1u;
    }
    if (state == kStatePause) {
      // Mostly back to the game with some key; sometimes R, rarely Esc again (the program ends).
      const int32_t r = Pick(100);
      in.keys.push_back(r == 0 ? kVkEscape : r < 10 ? kVkR : static_cast<uint16_t>(32 + Pick(60)));
    } else if (Pick(2500) == 0) {
      in.keys.push_back(kVkEscape);
    } else if (Pick(20000) == 0) {
      in.keys.push_back(kVkR);
    } else if (Pick(1500) == 0) {
      in.keys.push_back(static_cast<uint16_t>(Pick(256)));
    }
    // A key may lead to the title screen within this frame (R, or leaving a pause entered there),
    // where the stick would change the rank.
    if (!in.keys.empty()) in.state = {};
    return in;
  }

 private:
  static const TGmObj* BossCore(const GmWorld& w) {
    for (const TGmObj& o : w.GmObjs) {
      if (o.Used && o.Kind == 29) return &o;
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

struct SoakStats {
  int64_t frames = 0, games = 0, restarts = 0, clears = 0, rewinds = 0;
  int32_t maxObjects = 0;
  int32_t maxEventIndex = 0;
  std::array<bool, kTypeCount> kindsSeen{};
};

class Soak : public ::testing::TestWithParam<int32_t> {};

TEST_P(Soak, InvariantsHoldEveryFrame) {
  const int32_t rank = GetParam();
  const int64_t frames = TotalFrames() / 4;
  test::GameFolder folder;
  const std::filesystem::path stage = std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat";
  ASSERT_TRUE(std::filesystem::exists(stage)) << "the build's stage is missing: " << stage;
  std::filesystem::copy_file(stage, folder.Path("data/stage01.dat"));
  folder.Write("Xelto.ini", test::DefaultIni(rank));

  RandomPlayer player(static_cast<uint32_t>(rank) * 7919u + 1u);
  SoakStats stats;
  auto run = std::make_unique<HeadlessRun>(folder.Path("Xelto.ini").string());
  ASSERT_TRUE(run->Start());
  GmWorld before = run->World();
  // Random play loses its ships long before the boss. So that the whole stage gets played, a lost
  // ship usually takes the world back to a save state of a few seconds before (the world copies
  // as a whole), and the player tries again with other moves; one loss in 64 stands, so games
  // still end.
  std::array<GmWorld, 2> saves{};
  int64_t savedAt = -1;
  std::mt19937 rewindRng(static_cast<uint32_t>(rank));
  for (int64_t f = 1; f <= frames; ++f) {
    const int32_t state = run->World().GmState;
    const FrameInput in = player.Next(run->World());
    if (!run->Step(in)) {
      // Esc on the pause screen ended the program: start it again, as a player would.
      run->Finish();
      run = std::make_unique<HeadlessRun>(folder.Path("Xelto.ini").string());
      ASSERT_TRUE(run->Start());
      ++stats.restarts;
      savedAt = -1;
      before = run->World();
      continue;
    }
    const GmWorld& w = run->World();
    // The object update ran when the stage clock's frame divider moved on (it counts 0..15 in
    // every object update and in nothing else; a new game sets it to 0).
    const bool newGame = state == kStateTitle && w.GmState == kStateStart;
    const bool objMainRan = !newGame && w.GmEventFrame == (before.GmEventFrame + 1) % 16;
    const std::string broken = test::CheckInvariants(w, before, objMainRan);
    ASSERT_EQ(broken, "") << "rank " << rank << ", frame " << f << " of this rank (state "
                          << state << " -> " << w.GmState << ")";
    ASSERT_EQ(w.GmRank, rank) << "frame " << f;
    if (state == kStateTitle && w.GmState == kStateStart) ++stats.games;
    if (state != kStateClear && w.GmState == kStateClear) ++stats.clears;
    stats.maxObjects = std::max(stats.maxObjects, w.GmObjCount);
    stats.maxEventIndex = std::max(stats.maxEventIndex, w.GmEventIndex);
    for (const TGmObj& o : w.GmObjs) {
      if (o.Used && o.Kind >= 0 && o.Kind < kTypeCount) stats.kindsSeen[static_cast<size_t>(o.Kind)] = true;
    }
    ++stats.frames;
    if (w.GmState == kStatePlay && w.GmLeft < before.GmLeft && savedAt >= 0 && rewindRng() % 64 != 0) {
      run->World() = saves[0];
      ++stats.rewinds;
      before = run->World();
      continue;
    }
    if (w.GmState == kStatePlay && w.GmObjs[0].Used && w.GmObjs[0].Flash == 0 && f % 180 == 0) {
      saves[0] = savedAt >= 0 ? saves[1] : w;
      saves[1] = w;
      savedAt = f;
    }
    if (w.GmState != kStatePlay) savedAt = -1;
    before = w;
  }
  run->Finish();
  int32_t kinds = 0;
  for (bool seen : stats.kindsSeen) kinds += seen ? 1 : 0;
  std::printf("soak rank %d: %lld frames, %d invariants each, %lld games, %lld restarts, %lld rewinds, "
              "%lld stage clears, at most %d objects, events reached %d, %d of 32 types seen\n",
              rank, static_cast<long long>(stats.frames), test::kInvariantCount,
              static_cast<long long>(stats.games), static_cast<long long>(stats.restarts),
              static_cast<long long>(stats.rewinds),
              static_cast<long long>(stats.clears), stats.maxObjects, stats.maxEventIndex, kinds);
}

INSTANTIATE_TEST_SUITE_P(Ranks, Soak, ::testing::Values(1, 3, 10, 99),
                         [](const auto& info) { return "Rank" + std::to_string(info.param); });

}  // namespace
}  // namespace xelto
