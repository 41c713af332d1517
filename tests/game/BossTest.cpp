// The boss: its phases and fire at two ranks, its body, its death sequence, missiles and smoke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "lib/Directions.h"

namespace xelto::test {
namespace {

// DirX and DirY hold position units, 32 to a pixel, so adding Dx(d) is a step of about one pixel
// and Dx(d) * 16 about sixteen. d must be a heading from 0 to 63: the cast would turn a negative
// one into a huge index.
int32_t Dx(int32_t d) { return DirX[static_cast<size_t>(d)]; }
int32_t Dy(int32_t d) { return DirY[static_cast<size_t>(d)]; }

// A run of equal core modes.
struct Phase {
  // first is a frame number counted from 1, so the last frame of the run is first + frames - 1.
  int32_t mode, first, frames;
};

// What happened in one frame of the body.
struct BodyFrame {
  int32_t mode;       // the core's mode when the frame began: the step that ran
  int32_t modeAfter;  // the core's mode after its step, which the parts then see
  // Change in the number of live objects of that kind over the frame.
  int32_t aimed = 0, missiles = 0, spread = 0;
};

// Runs the body (core and parts) for `frames` frames and records per frame what it created.
std::vector<BodyFrame> RunBody(World& t, GameObject& core, int32_t frames) {
  std::vector<BodyFrame> out;
  for (int32_t f = 1; f <= frames; ++f) {
    const int32_t a = t.liveOfKind(kKindBullet), m = t.liveOfKind(kKindMissile),
                  s = t.liveOfKind(kKindBossBullet);
    // The mode has to be read before the step, which may change it: a frame belongs to the mode
    // whose step ran in it, even if the core leaves that mode at its end.
    const int32_t modeBefore = core.Mode;
    StepBody(t);
    BodyFrame bf{modeBefore, core.Mode};
    bf.aimed = t.liveOfKind(kKindBullet) - a;
    bf.missiles = t.liveOfKind(kKindMissile) - m;
    bf.spread = t.liveOfKind(kKindBossBullet) - s;
    out.push_back(bf);
  }
  return out;
}

// Folds the frames into runs by the mode at their start. Modes 0, 1, 1, 2 give {0, 1, 1}, {1, 2,
// 2} and {2, 4, 1}.
std::vector<Phase> Phases(const std::vector<BodyFrame>& fr) {
  std::vector<Phase> out;
  for (size_t i = 0; i < fr.size(); ++i) {
    if (out.empty() || out.back().mode != fr[i].mode) {
      // The run opens with a length of 0 because the increment below also counts its first frame.
      out.push_back({fr[i].mode, static_cast<int32_t>(i) + 1, 0});
    }
    ++out.back().frames;
  }
  return out;
}

// Takes the counter to look at as a pointer to member, and returns frame numbers counted from 1;
// callers subtract 1 to get back to an index into the frames.
std::vector<int32_t> FramesWith(const std::vector<BodyFrame>& fr, int32_t BodyFrame::*what) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < fr.size(); ++i) {
    if (fr[i].*what != 0) out.push_back(static_cast<int32_t>(i) + 1);
  }
  return out;
}

class BossCycle : public ::testing::TestWithParam<int32_t> {};

TEST_P(BossCycle, PhaseLengthsAndFireRatesFollowTheRank) {
  const int32_t r = GetParam();
  World t(r);
  PlaceShip(t, 60, 100);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  // At rank 5 the phases up to the end of the second circle take 2068 frames plus the way home, so
  // 3000 reach the tenth phase with room to spare.
  const auto fr = RunBody(t, core, 3000);
  const auto ph = Phases(fr);
  // An assertion that stops the test, because the lines below index the first ten phases.
  ASSERT_GE(ph.size(), 10u);
  // Build, enter (300 px to 279 px), circle, chase, home, missiles, pause, restart, circle...
  const std::vector<int32_t> modes = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3};
  for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(ph[i].mode, modes[i]) << i;
  EXPECT_EQ(ph[0].frames, 1);
  EXPECT_EQ(ph[1].frames, 21);
  EXPECT_EQ(ph[2].frames, 601);
  EXPECT_EQ(ph[3].frames, r * 60 + 1);
  // The way home depends on where the chase ended, so its length has only a lower bound.
  EXPECT_GE(ph[4].frames, 1);
  EXPECT_EQ(ph[5].frames, r * 60 + 1);
  EXPECT_EQ(ph[6].frames, 241);
  EXPECT_EQ(ph[7].frames, 1);
  EXPECT_EQ(ph[8].frames, 601);

  // Aimed bullets every 200 div r + 1 frames, throughout the cycle.
  const auto aimed = FramesWith(fr, &BodyFrame::aimed);
  ASSERT_FALSE(aimed.empty());
  for (size_t i = 0; i < aimed.size(); ++i) {
    // At rank 1 the shots come at frames 201, 402 and so on, at rank 5 at 41, 82 and so on. One
    // missed or delayed shot would shift the later ones off these multiples.
    EXPECT_EQ(aimed[i], static_cast<int32_t>(i + 1) * (200 / r + 1));
    EXPECT_EQ(fr[static_cast<size_t>(aimed[i] - 1)].aimed, 1);
  }

  // Missiles only in the missile phase, every 33 - r frames, the counter running on between
  // cycles.
  const auto missiles = FramesWith(fr, &BodyFrame::missiles);
  ASSERT_FALSE(missiles.empty());
  // At rank 1 the gap is 32 frames, so the first missile leaves in the 32nd frame of the phase,
  // which is first + 31.
  EXPECT_EQ(missiles[0], ph[5].first + (33 - r) - 1);
  int32_t missilePhaseFrames = 0, lastMissileAt = 0;
  for (size_t i = 0; i < fr.size(); ++i) {
    // Counting just the frames of mode 5 joins the missile phases of successive cycles. At rank 1
    // a phase of 61 frames fires at its 32nd and leaves 29 counted, so the next phase fires after
    // 3 more.
    if (fr[i].mode != 5) continue;
    ++missilePhaseFrames;
    if (fr[i].missiles) {
      EXPECT_EQ(missilePhaseFrames - lastMissileAt, 33 - r) << i;
      lastMissileAt = missilePhaseFrames;
    }
  }
  for (const int32_t f : missiles) EXPECT_EQ(fr[static_cast<size_t>(f - 1)].mode, 5);
  for (const int32_t s : SlotsOfKind(t, kKindMissile)) {
    EXPECT_EQ(t.obj(s).Parent, core.Index);
    EXPECT_GE(t.obj(s).Dir, 0);
    EXPECT_LE(t.obj(s).Dir, 62);
  }

  // Arm spreads: two arms of three bullets, every 300 div r + 1 frames, only in frames in which
  // the parts find the core circling; one that fell due meanwhile comes at the first such frame.
  const auto spreads = FramesWith(fr, &BodyFrame::spread);
  const int32_t every = 300 / r + 1;
  std::vector<int32_t> want;
  int32_t due = every;
  for (size_t i = 0; i < fr.size(); ++i) {
    const int32_t f = static_cast<int32_t>(i) + 1;
    // The parts step after the core, so modeAfter decides here. The last entering frame already
    // counts as circling, and the last circling frame no longer does.
    if (f >= due && fr[i].modeAfter == 2) {
      want.push_back(f);
      // The next spread is timed from the frame that fired, not from the one that was due, so a
      // spread held back by the other phases moves the later ones with it.
      due = f + every;
    }
  }
  EXPECT_EQ(spreads, want);
  for (const int32_t f : spreads) EXPECT_EQ(fr[static_cast<size_t>(f - 1)].spread, 6) << f;
  // The first circle alone holds these many; the timer ran on through the other phases.
  int32_t inFirst = 0;
  for (const int32_t f : spreads) inFirst += (f < ph[2].first + ph[2].frames) ? 1 : 0;
  // The first circle runs from frame 23 to 623, but the parts see the chase in 623, so 622 is the
  // last frame that can fire. That gives 622 / 301 = 2 spreads at rank 1 and 622 / 61 = 10 at rank
  // 5.
  EXPECT_EQ(inFirst, (ph[2].first + ph[2].frames - 2) / every);
  const int32_t secondCircle = ph[7].first;  // the restart frame: the parts see the core circle
  EXPECT_EQ(std::count(spreads.begin(), spreads.end(), secondCircle), 1)
      << "an arm that is due fires in the first circling frame";
}

INSTANTIATE_TEST_SUITE_P(Ranks, BossCycle, ::testing::Values(1, 5),
                         [](const auto& info) { return "Rank" + std::to_string(info.param); });

TEST(Boss, AimedBulletGoesFromTheCoreTowardTheShip) {
  World t(5);
  PlaceShip(t, 60, 200);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  // At rank 5 the first aimed shot is due at call 200 / 5 + 1 = 41. Calling the core's step alone
  // leaves the bullet where it was created, so its position can be compared with the core's.
  for (int32_t f = 0; f < 41; ++f) BossCore(t.g, core);
  const auto bullets = SlotsOfKind(t, kKindBullet);
  ASSERT_EQ(bullets.size(), 1u);
  const GameObject& b = t.obj(bullets[0]);
  EXPECT_EQ(b.Parent, core.Index);
  EXPECT_EQ(b.X, core.X);
  EXPECT_EQ(b.Y, core.Y);
  EXPECT_EQ(b.Dir, DirectionTo(core.X, core.Y, t.obj(0).X, t.obj(0).Y));
}

TEST(Boss, BuildsEightPartsInOrderAndCirclesFromItsThirdFrameWhenAlreadyHome) {
  World t(1);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 280 * 32, 130 * 32, 0, 0);
  StepBody(t);
  EXPECT_EQ(core.Mode, 1);
  EXPECT_EQ(core.X, 280 * 32) << "the build frame does not move";
  // The parts take the eight slots right after the core, in the order of their kinds. Other tests
  // here find a part by this offset from the core.
  for (int32_t k = 0; k < 8; ++k) {
    const GameObject& p = t.obj(core.Index + 1 + k);
    EXPECT_EQ(p.Kind, kKindArmUpper + k);
    EXPECT_EQ(p.Parent, core.Index);
  }
  StepBody(t);
  EXPECT_EQ(core.X, 280 * 32 - 32);
  EXPECT_EQ(core.Mode, 2);
  // Circling: a pixel along the turning heading every third frame, from frame 5.
  const int32_t x = core.X, y = core.Y;
  StepBody(t);
  StepBody(t);
  EXPECT_EQ(core.X, x);
  StepBody(t);
  // The heading turns from 0 to 1 before the move, so the first step already goes along heading 1.
  EXPECT_EQ(core.X, x + Dx(1));
  EXPECT_EQ(core.Y, y + Dy(1));
  EXPECT_EQ(core.Dir, 1);
}

TEST(Boss, CircleStartsAtTheStageHeadingAndLaterCirclesAtZero) {
  World t(1);
  PlaceShip(t, 100, 130);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 280 * 32, 130 * 32, 0, 40);
  // Build, enter and two frames of waiting come before the first turn in frame 5, which takes the
  // heading from 40 to 41.
  for (int32_t f = 0; f < 5; ++f) StepBody(t);
  EXPECT_EQ(core.Dir, 41);
  for (int32_t f = 0; core.Mode != 7; ++f) {
    ASSERT_LT(f, 2000) << "the circle never came";
    StepBody(t);
  }
  // The loop stops with mode 7 set but not yet run; this step runs it and resets the heading and
  // the timer for the next circle.
  StepBody(t);
  EXPECT_EQ(core.Mode, 2);
  EXPECT_EQ(core.Dir, 0);
  EXPECT_EQ(BossCoreWords::Of(core).stepTimer, 0);
}

TEST(Boss, HomeReturnMovesWholePixelsAndMeetsThePointExactly) {
  World t(1);
  PlaceShip(t, 40, 220);
  // The odd 17 and 5 units put the core between pixels, so a return that snapped to the home point
  // instead of moving by whole pixels would change the remainders checked below.
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32 + 17, 130 * 32 + 5, 0, 0);
  for (int32_t f = 0; core.Mode != 4; ++f) {
    ASSERT_LT(f, 2000) << "the return home never came";
    StepBody(t);
  }
  // Taken as the return begins, because the phases before it may have changed the fraction of a
  // pixel.
  const int32_t subX = core.X % 32, subY = core.Y % 32;
  for (int32_t f = 0; core.Mode == 4; ++f) {
    ASSERT_LT(f, 2000) << "the return home never ended";
    const int32_t x = core.X, y = core.Y;
    StepBody(t);
    EXPECT_LE(std::abs(core.X - x), 32);
    EXPECT_LE(std::abs(core.Y - y), 32);
  }
  // The division drops the fraction, so home is reached when the whole pixels are 280 and 130,
  // whatever remainder is left.
  EXPECT_EQ(core.X / 32, 280);
  EXPECT_EQ(core.Y / 32, 130);
  EXPECT_EQ(core.X % 32, subX);
  EXPECT_EQ(core.Y % 32, subY);
}

// The swing offsets of the parts, in pixels, for phase p, by type 21..28.
struct PartPlace {
  int32_t dx, dy;
};
// c is the swing at phase p, and its divisor sets how far a part swings. The lower parts sit one
// pixel further out than the upper ones: with c / 3 = 10 the upper arm is at -54 and the lower at
// 55.
PartPlace ExpectedPlace(int32_t kind, int32_t p) {
  const int32_t c = Dx(p);
  switch (kind) {
    case 21: return {-76, -(c / 3 + 44)};
    case 22: return {-76, c / 3 + 45};
    case 23: return {-36, -(c / 12 + 38)};
    case 24: return {-36, c / 12 + 39};
    case 25: return {-2, -(c / 16 + 23)};
    case 26: return {-2, c / 16 + 24};
    case 27: return {-(c / 16 + 10), -47};
    case 28: return {-(c / 16 + 10), 48};
    default: return {0, 0};
  }
}

TEST(BossPart, FollowsTheCoreAtTheSwingingOffsets) {
  World t(1);
  PlaceShip(t, 40, 120);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32 + 7, 130 * 32 + 3, 0, 0);
  std::map<int32_t, std::pair<int32_t, int32_t>> range;  // kind -> min, max y offset seen
  for (int32_t f = 1; f <= 400; ++f) {
    StepBody(t);
    for (int32_t k = 21; k <= 28; ++k) {
      GameObject& p = t.obj(core.Index + k - 20);
      // The phase was advanced after placing: the place used the phase before.
      const int32_t phase = (f - 1) / 2 % 64;
      ASSERT_EQ(BossPartWords::Of(p).swingPhase, f / 2 % 64) << k << " " << f;
      const PartPlace want = ExpectedPlace(k, phase);
      // The core has already moved in this frame and the parts follow its new position; a part
      // stepped before the core would lag behind.
      ASSERT_EQ(p.X, core.X + want.dx * 32) << k << " " << f;
      ASSERT_EQ(p.Y, core.Y + want.dy * 32) << k << " " << f;
    }
  }
  // The negative half of DirX rounds toward zero: the upper arm spans -54..-34.
  int32_t lo = 0, hi = -1000;
  for (int32_t p = 0; p < 64; ++p) {
    lo = std::min(lo, ExpectedPlace(21, p).dy);
    hi = std::max(hi, ExpectedPlace(21, p).dy);
  }
  EXPECT_EQ(lo, -54);
  EXPECT_EQ(hi, -34);
}

TEST(BossPart, SpreadGoesOutAtAimMinusFourAimAndPlusFour) {
  World t(5);
  PlaceShip(t, 200, 126);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  // 300 / 5 + 1 = 61, the first spread at rank 5, with the core already circling.
  for (int32_t f = 0; f < 61; ++f) StepBody(t);
  const auto bullets = SlotsOfKind(t, kKindBossBullet);
  ASSERT_EQ(bullets.size(), 6u);
  for (size_t arm = 0; arm < 2; ++arm) {
    const GameObject& a = t.obj(core.Index + 1 + static_cast<int32_t>(arm));
    const int32_t aim = DirectionTo(a.X, a.Y, t.obj(0).X, t.obj(0).Y);
    for (size_t k = 0; k < 3; ++k) {
      // The bullets lie in slot order: three of the upper arm, then three of the lower.
      const GameObject& b = t.obj(bullets[arm * 3 + k]);
      EXPECT_EQ(b.Parent, a.Index);
      EXPECT_EQ(b.X, a.X);
      EXPECT_EQ(b.Y, a.Y);
      // Adding 64 before the remainder keeps the result from going negative: aim 0 with k = 0
      // gives -4 + 64 = 60.
      EXPECT_EQ(b.Dir, (aim - 4 + 4 * static_cast<int32_t>(k) + 64) % 64);
    }
  }
}

TEST(BossPart, SpreadWrapsAroundDirectionZero) {
  World t(5);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  // Stops one frame before the first spread, so that the ship can be moved into line just before
  // the arm aims.
  for (int32_t f = 0; f < 60; ++f) StepBody(t);
  // Aim straight right from the upper arm: 60, 0, 4.
  const GameObject& arm = t.obj(core.Index + 1);
  // So far away that the arm's own movement in the next step does not change the heading; the aim
  // is worked out again below and must be 0.
  t.obj(0).X = arm.X + 100000;
  t.obj(0).Y = arm.Y;
  StepBody(t);
  const auto bullets = SlotsOfKind(t, kKindBossBullet);
  ASSERT_EQ(bullets.size(), 6u);
  const int32_t aim = DirectionTo(arm.X, arm.Y, t.obj(0).X, t.obj(0).Y);
  ASSERT_EQ(aim, 0);
  EXPECT_EQ(t.obj(bullets[0]).Dir, 60);
  EXPECT_EQ(t.obj(bullets[1]).Dir, 0);
  EXPECT_EQ(t.obj(bullets[2]).Dir, 4);
}

TEST(BossPart, ADestroyedArmLeavesTheRestOfTheBodyUnchanged) {
  World whole(5), hurt(5);
  for (World* t : {&whole, &hurt}) {
    PlaceShip(*t, 60, 100);
    t->create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  }
  // The core's slot in both worlds; its parts take 34 to 41.
  const int32_t coreSlot = 33;
  // Where each member of the body stands in its cycle: the core's step timer, a part's swing.
  auto cycle = [](GameObject& o) {
    return o.Kind == kKindBossCore ? BossCoreWords::Of(o).stepTimer
                                   : BossPartWords::Of(o).swingPhase;
  };
  for (int32_t f = 1; f <= 1500; ++f) {
    // Frame 100 lies between the first spread, at 61, and the second, due at 122, so both worlds
    // have fired the same six bullets by then.
    if (f == 100) DeleteObject(hurt.g, hurt.obj(coreSlot + 1), true);  // the upper arm
    StepBody(whole);
    StepBody(hurt);
    for (int32_t s = coreSlot; s <= coreSlot + 8; ++s) {
      if (f >= 100 && s == coreSlot + 1) continue;
      GameObject& a = whole.obj(s);
      GameObject& b = hurt.obj(s);
      ASSERT_EQ(a.Kind, b.Kind) << s;
      ASSERT_EQ(a.Used, b.Used) << s << " " << f;
      ASSERT_EQ(a.X, b.X) << s << " " << f;
      ASSERT_EQ(a.Y, b.Y) << s << " " << f;
      ASSERT_EQ(a.Mode, b.Mode) << s << " " << f;
      ASSERT_EQ(cycle(a), cycle(b)) << s << " " << f;
      ASSERT_EQ(a.FireCnt, b.FireCnt) << s << " " << f;
    }
  }
  // After the first six, each spread adds 6 bullets in the whole body and 3 in the hurt one, hence
  // the factor of 2.
  EXPECT_EQ(2 * (hurt.liveOfKind(kKindBossBullet) - 6), whole.liveOfKind(kKindBossBullet) - 6)
      << "after the first spread only the lower arm fires";
  // More than 12 means at least two later spreads, so the comparison above does not hold merely
  // because nothing was fired.
  EXPECT_GT(whole.liveOfKind(kKindBossBullet), 12);
  // Equal seeds show that losing the arm neither adds nor drops a random draw, which would change
  // everything drawn afterwards.
  EXPECT_EQ(hurt.w.seed, whole.w.seed);
}

// Steps the generator once for each draw, modulo 2^32 through unsigned overflow. The range asked
// of a draw does not affect the seed, so the number of draws is enough.
uint32_t AdvanceSeed(uint32_t seed, int32_t draws) {
  for (int32_t k = 0; k < draws; ++k) seed = seed * 134775813u + 1u;
  return seed;
}

TEST(Boss, DeathSequenceRunsOnePlus297PlusThreeFrames) {
  World t(3);
  PlaceShip(t, 60, 100);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  for (int32_t f = 0; f < 100; ++f) StepBody(t);
  ASSERT_EQ(core.Mode, 2);
  core.HP = 32;  // still fights
  StepBody(t);
  EXPECT_EQ(core.Mode, 2);
  core.HP = 31;
  // At rank 3 aimed shots come every 67 frames, at 67 and 134, so none falls in the striking
  // frame. Several would fall due during the death sequence if the core still fired.
  const int32_t aimedBefore = t.liveOfKind(kKindBullet);
  StepBody(t);  // its normal step still runs, then it is struck down
  EXPECT_EQ(core.Mode, 8);
  EXPECT_EQ(core.HP, 0);
  const uint32_t seed = t.w.seed;
  const GameObject before = core;

  // The draws of the first burst, in the order y, direction, x.
  const auto scratch = std::make_unique<WorldState>(t.w);
  int32_t first[5][3];
  for (auto& e : first) {
    e[0] = Random(*scratch, 128);
    e[1] = Random(*scratch, 63);
    e[2] = Random(*scratch, 64);
  }

  int32_t frames = 0;
  std::vector<int32_t> partsGoneAt;
  // The slot's Used flag ends the loop, and the reference to the slot is still read afterwards.
  while (core.Used) {
    StepBody(t);
    ++frames;
    ASSERT_LE(frames, 400);
    if (frames == 1) {
      EXPECT_EQ(core.Mode, 9);
      EXPECT_EQ(core.Flash, 65535);
      for (int32_t s = core.Index + 1; s <= core.Index + 8; ++s) {
        EXPECT_EQ(t.obj(s).HP, 0);
        EXPECT_EQ(t.obj(s).Flash, 65535);
      }
    }
    if (core.Used) {
      // The game's state has to stay 0 while the core is still there; it becomes 4 with the core's
      // removal, as checked after the loop.
      EXPECT_EQ(t.w.state, 0) << frames;
    }
    const int32_t parts = t.liveOfKind(kKindArmUpper) + t.liveOfKind(kKindShieldUpper1) +
                          t.liveOfKind(kKindShieldLower3);
    if (parts == 0 && partsGoneAt.empty()) {
      // Holds just the first frame without parts. A vector rather than a number, so that it stays
      // empty if the parts never go.
      partsGoneAt.push_back(frames);
    }
  }
  EXPECT_EQ(frames, 1 + 297 + 3);
  EXPECT_EQ(before.X, core.X) << "the body stands still while it explodes";
  ASSERT_FALSE(partsGoneAt.empty());
  // 1 + 297: the parts leave in the first of the core's last three frames, so the core outlives
  // them until frame 301.
  EXPECT_EQ(partsGoneAt[0], 298) << "the parts go as soon as they see the end";
  for (int32_t k = kKindArmUpper; k <= kKindBossCore; ++k) EXPECT_EQ(t.liveOfKind(k), 0) << k;
  EXPECT_EQ(t.liveOfKind(kKindExplosion), 165);
  EXPECT_EQ(t.liveOfKind(kKindBullet), aimedBefore) << "no aimed shot in the death sequence";
  EXPECT_EQ(std::ranges::count(t.sounds(), kSoundExplosion), 34);
  EXPECT_EQ(t.sounds().size(), 34u);
  EXPECT_EQ(t.music(), (std::vector<std::string>{"play odn203 0"}));
  EXPECT_EQ(t.w.state, 4);
  // Three draws for each explosion make 495 in all; a draw made anywhere else in the sequence
  // would give another seed.
  EXPECT_EQ(t.w.seed, AdvanceSeed(seed, 165 * 3));

  const auto explosions = SlotsOfKind(t, kKindExplosion);
  for (size_t k = 0; k < 5; ++k) {
    const GameObject& e = t.obj(explosions[k]);
    EXPECT_EQ(e.X, before.X - first[k][2] * 32) << k;
    // 2048 units are 64 pixels: a draw of 0 puts the explosion 64 pixels above the core, a draw of
    // 64 level with it. The x draw can only move it left.
    EXPECT_EQ(e.Y, before.Y - 2048 + first[k][0] * 32) << k;
    EXPECT_EQ(e.Dir, first[k][1]) << k;
    EXPECT_EQ(e.Parent, 0);
  }
}

// The same sequence driven by the update of the whole world instead of the body alone. It has to
// take the same 301 frames, and it also shows the sprite blinking.
TEST(Boss, DeathSequenceThroughTheFrameUpdate) {
  World t(1);
  PlaceShip(t, 60, 100);
  GameObject& core = t.create(kPoolEnemy, kKindBossCore, 300 * 32, 130 * 32, 0, 0);
  for (int32_t f = 0; f < 50; ++f) UpdateObjects(t.g);
  core.HP = 20;
  UpdateObjects(t.g);
  ASSERT_EQ(core.Mode, 8);
  int32_t frames = 0;
  while (t.w.state != 4 && frames < 400) {
    UpdateObjects(t.g);
    ++frames;
    if (frames <= 2) {
      EXPECT_EQ(t.w.sprites[static_cast<size_t>(core.Spr)].Visible, frames == 1 ? 0 : 1)
          << "blinks from the struck-down frame";
    }
  }
  EXPECT_EQ(frames, 301);
  EXPECT_EQ(core.Used, 0);
  for (int32_t k = kKindArmUpper; k <= kKindBossCore; ++k) EXPECT_EQ(t.liveOfKind(k), 0) << k;
  EXPECT_EQ(std::ranges::count(t.sounds(), kSoundExplosion), 34);
  EXPECT_EQ(t.music(), (std::vector<std::string>{"play odn203 0"}));
}

TEST(BossMissile, TurnsTowardTheShipEveryThirdFrameUntil120FramesOld) {
  World t(1);
  GameObject& m = t.create(kPoolEnemy, kKindMissile, 160 * 32, 120 * 32, 0, 31);
  std::vector<int32_t> dirs;
  for (int32_t f = 1; f <= 300; ++f) {
    // The ship due right until frame 100, due left afterwards.
    t.obj(0).X = m.X + (f <= 100 ? 100000 : -100000);
    // The ship is placed anew from the missile's position each frame, so the bearing stays exactly
    // right or left while the missile moves.
    t.obj(0).Y = m.Y;
    const int32_t x = m.X, y = m.Y;
    BossMissile(t.g, m);
    if (f <= 2) {
      EXPECT_EQ(m.X, x) << "stands still until its first turn";
      EXPECT_EQ(m.Y, y);
    }
    dirs.push_back(m.Dir);
    // Four headings share a picture: 0 to 3 show picture 0, 60 to 63 picture 15.
    EXPECT_EQ(m.Anim, m.Dir / 4);
  }
  // dirs[i] belongs to frame i + 1, so this is frame 3, the first turn, from 31 to 30.
  EXPECT_EQ(dirs[2], 30);
  EXPECT_EQ(dirs[5], 29);
  EXPECT_EQ(dirs[8], 28);
  EXPECT_EQ(dirs[92], 0);    // frame 93: the 31st turn
  EXPECT_EQ(dirs[98], 0);    // facing: no turn
  EXPECT_EQ(dirs[101], 63);  // frame 102: due left is opposite, the step goes down
  // Six turns, at frames 102, 105, 108, 111, 114 and 117, lead from 0 through 63 down to 58. Frame
  // 120 would be the next and no longer turns.
  EXPECT_EQ(dirs[116], 58);  // frame 117: the last turn
  EXPECT_EQ(dirs[299], 58);
  EXPECT_EQ(m.VX, Dx(58) * 3);
  EXPECT_EQ(m.VY, Dy(58) * 3);
}

TEST(BossMissile, LeavesAPuffSixteenPixelsBehindEveryThirdFrame) {
  World t(1);
  PlaceShip(t, 300, 120);
  GameObject& m = t.create(kPoolEnemy, kKindMissile, 160 * 32, 120 * 32, 0, 40);
  std::vector<int32_t> puffFrames;
  for (int32_t f = 1; f <= 12; ++f) {
    // Taken before the step, because the puff is placed from the position and heading the missile
    // had before it turned and moved.
    const int32_t x = m.X, y = m.Y, dir = m.Dir;
    const auto before = SlotsOfKind(t, kKindSmoke);
    BossMissile(t.g, m);
    const auto after = SlotsOfKind(t, kKindSmoke);
    if (after.size() > before.size()) {
      puffFrames.push_back(f);
      const GameObject& p = t.obj(after.back());
      EXPECT_EQ(p.X, x - Dx(dir) * 16);
      EXPECT_EQ(p.Y, y - Dy(dir) * 16);
      EXPECT_EQ(p.Parent, 0);
    }
  }
  EXPECT_EQ(puffFrames, (std::vector<int32_t>{3, 6, 9, 12}));
}

TEST(MissileSmoke, ShownAtFirstThenEveryOtherFrameAndGoneAtThe68thUpdate) {
  World t(1);
  GameObject& p = t.create(kPoolEnemy, kKindSmoke, 160 * 32, 120 * 32);
  const SpriteSlot& spr = t.w.sprites[static_cast<size_t>(p.Spr)];
  for (int32_t u = 1; u <= 67; ++u) {
    UpdateObjects(t.g);
    ASSERT_EQ(p.Used, 1) << u;
    EXPECT_EQ(spr.Visible, u % 2 == 1 ? 1 : 0) << u;
    // Picture 0 lasts 16 updates and the next three 17 each: 17 to 33 show 1, 34 to 50 show 2, and
    // 51 to 67 show 3.
    const int32_t frame = u <= 16 ? 0 : (u - 17) / 17 + 1;
    EXPECT_EQ(p.Anim, frame) << u;
    EXPECT_EQ(spr.Shape, 97 + frame) << u;
  }
  // The counter has gone down by one in each update, wrapping from 0 to 65535 at the first, so
  // after 67 updates it stands at 65469.
  EXPECT_EQ(p.Flash, 65536 - 67);
  UpdateObjects(t.g);
  EXPECT_EQ(p.Used, 0);
  EXPECT_EQ(t.liveCount(), 0);
}

}  // namespace
}  // namespace xelto::test
