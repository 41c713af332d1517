// Auto-fire: with fire held, the ship fires as often as any way of pressing fire could make it,
// more often than holding it; the input it makes is what the game and its replay see, so the
// replay plays back the same with the option off; on the title screen fire starts a game at once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "SimFixture.h"
#include "shell/AutoFire.h"
#include "shell/ReplayPlayback.h"

namespace xelto {
namespace {

using test::Press;
using test::Sim;

// The volleys fired in 900 frames of a game on an empty stage, fire pressed as `pattern` says
// for frame k (auto-fire shaping the input when `autoFire`); the game's replay in `replay`. The
// ship has room for four volleys on the screen (as after its power-ups) unless `replay` is
// asked for, so that the cooldown, not the shot meter, is what holds it back.
int32_t Volleys(const std::function<bool(int32_t)>& pattern, bool autoFire,
                std::optional<Replay>* replay = nullptr) {
  std::optional<Replay> kept;
  Sim sim("", test::DefaultIni(),
          [&kept](SessionSetup& s) { s.onReplay = [&kept](const Replay& r) { kept = r; }; });
  EXPECT_TRUE(sim.started);
  for (int32_t k = 0; k < 900; ++k) {
    InputState in = Press(pattern(k) ? 1 : 0);
    if (autoFire) in = AutoFired(in, sim.World());
    sim.Step(in);
    if (k == 150 && !replay) sim.World().objects[0].Cnt3 = 4;  // once it flew in
  }
  sim.Step({}, {kKeyEscape});
  sim.Step({}, {kKeyEscape});
  sim.Finish();
  if (replay) *replay = kept;
  return static_cast<int32_t>(sim.Lines("E snd 1").size());
}

TEST(AutoFire, FiresAsOftenAsAnyPressingCouldAndMoreThanHolding) {
  const auto held = [](int32_t) { return true; };
  const int32_t autoFired = Volleys(held, true);
  const int32_t holding = Volleys(held, false);
  EXPECT_GT(autoFired, holding + holding / 2) << "holding: " << holding;
  // Tapping by hand, every other frame and slower, never beats it.
  for (int32_t period : {2, 3, 4}) {
    for (int32_t on = 1; on < period; ++on) {
      const int32_t tapped = Volleys([=](int32_t k) { return k % period < on; }, false);
      EXPECT_GE(autoFired, tapped) << "pressed " << on << " of every " << period << " frames";
    }
  }
  // Let go, it fires nothing more: the game's own rules once fire is up.
  EXPECT_EQ(Volleys([](int32_t k) { return k == 0; }, true),
            Volleys([](int32_t k) { return k == 0; }, false));
}

TEST(AutoFire, TheReplayHoldsThePressesItMadeAndPlaysBackWithoutIt) {
  std::optional<Replay> replay;
  const int32_t volleys = Volleys([](int32_t) { return true; }, true, &replay);
  ASSERT_TRUE(replay);
  EXPECT_GT(volleys, 0);
  int32_t lettingGo = 0;
  for (int64_t k = 1; k < replay->input.size(); ++k) {
    lettingGo += (replay->input[k - 1].state.buttons & 1u) != 0 &&
                 (replay->input[k].state.buttons & 1u) == 0;
  }
  EXPECT_GE(lettingGo, volleys - 1) << "the replay does not hold the presses auto-fire made";
  // Played back as a replay (no auto-fire): the same game to its last hash.
  Sim again("", test::DefaultIni(), [&replay](SessionSetup& s) { s.playback = *replay; });
  ASSERT_TRUE(again.started);
  while (again.Step()) {
  }
  EXPECT_EQ(again.Session().Status(), 0);
  EXPECT_EQ(static_cast<int32_t>(again.Lines("E snd 1").size()), volleys);
}

TEST(AutoFire, OnTheTitleScreenFireStartsAGameAtOnce) {
  Sim sim;
  ASSERT_TRUE(sim.started);
  sim.Steps(3);
  // A ship left over from an earlier game, its cooldown running, changes nothing here.
  sim.World().objects[0].Used = 1;
  sim.World().objects[0].Cnt2 = 5;
  const InputState fire = Press(1);
  EXPECT_EQ(AutoFired(fire, sim.World()), fire);
  sim.Step(AutoFired(fire, sim.World()));
  EXPECT_EQ(sim.World().state, kStateStart);
}

}  // namespace
}  // namespace xelto
