// Re-plays in a child process: proven and refused games come back as the verifier says, and a
// child that dies or runs out of its limits costs the replay it had, never the server.
#include <gtest/gtest.h>
#include <signal.h>

#include "board/BoardTestSupport.h"
#include "board/VerifyChild.h"

namespace xelto {
namespace {

ChildLimits Limits() {
  ChildLimits l;
  l.cpuSeconds = 60;
  return l;
}

TEST(BoardChild, AVerdictComesBackWholeFromTheChild) {
  Verdict v;
  v.outcome = Verdict::Outcome::kRefused;
  v.reason = "score: the replay claims 999999, the re-played game reaches 103900";
  v.version = 1;
  v.rules = 1;
  v.stage = 0x33cbf6a81e503962;
  v.rank = 3;
  v.seed = 4'000'000'000u;
  v.frames = 11435;
  v.score = 103900;
  v.cleared = true;
  v.final = 0xffffffffffffffff;
  v.checkpoints = 12;
  v.fireFrames = 9000;
  v.directionChanges = 700;
  v.date = "2026-12-18T11:40:00Z";
  Verdict back;
  ASSERT_TRUE(VerdictFromWire(VerdictToWire(v), back));
  EXPECT_EQ(back.outcome, v.outcome);
  EXPECT_EQ(back.reason, v.reason);
  EXPECT_EQ(back.seed, v.seed);
  EXPECT_EQ(back.final, v.final);
  EXPECT_EQ(back.stage, v.stage);
  EXPECT_EQ(back.date, v.date);
  EXPECT_EQ(back.directionChanges, v.directionChanges);
  EXPECT_FALSE(VerdictFromWire("{\"outcome\":7}", back));
  EXPECT_FALSE(VerdictFromWire("not json", back));
}

TEST(BoardChild, TheChildProvesAClearAndRefusesWhatIsNot) {
  VerifyChild child(XELTO_GAME_DIR, Limits(), XELTO_BOARD_PROGRAM);
  const std::string clear = test::ClearGame();
  const Verdict v = child.Verify(clear);
  ASSERT_TRUE(v.ok()) << v.reason;
  EXPECT_EQ(v.score, 103900);
  EXPECT_TRUE(v.cleared);
  EXPECT_EQ(v.rank, 3);
  std::string edited = clear;
  edited.replace(edited.find("score 103900"), 12, "score 999999");
  const Verdict bad = child.Verify(edited);
  EXPECT_FALSE(bad.ok());
  EXPECT_NE(bad.reason.find("score"), std::string::npos) << bad.reason;
  const Verdict junk = child.Verify("not a replay");
  EXPECT_EQ(junk.outcome, Verdict::Outcome::kUnreadable);
  EXPECT_FALSE(junk.reason.empty());
}

TEST(BoardChild, AChildThatDiedIsReplacedAndTheReplayStillProven) {
  VerifyChild child(XELTO_GAME_DIR, Limits(), XELTO_BOARD_PROGRAM);
  const std::string game = test::ShortGame(1);
  ASSERT_TRUE(child.Verify(game).ok());
  const pid_t first = child.Process();
  ASSERT_GT(first, 0);
  // Killed from outside between two re-plays (as the machine's OOM killer might).
  ::kill(first, SIGSEGV);
  bool died = false;
  const Verdict v = child.Verify(game, &died);
  EXPECT_TRUE(v.ok()) << v.reason;
  EXPECT_TRUE(died);
  EXPECT_NE(child.Process(), first);
}

TEST(BoardChild, AReplayThatWouldNeedTooMuchMemoryIsRefusedByItsChild) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory leaves no address space limit to test";
#endif
  // 2,000,000 frames of valid lines, each unlike the one before (runs of one frame): the reader's
  // frames alone are some 100 MB.
  std::string text =
      "XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 33cbf6a81e503962\ndate x\n"
      "frames 2000000\nscore 0\ncleared 0\nfinal 0000000000000000\ninput\n";
  text.reserve(13u << 20);
  for (int k = 1; k <= 2'000'000; ++k) {
    text += k % 2 == 0 ? "0 0 0\n" : "1 0 0\n";
    if (k % 300 == 0) text += "H " + std::to_string(k) + " 0000000000000000\n";
  }
  text += "end\n";
  ChildLimits l = Limits();
  l.memoryBytes = int64_t{96} << 20;  // the child itself takes some 25 MB
  VerifyChild child(XELTO_GAME_DIR, l, XELTO_BOARD_PROGRAM);
  const Verdict v = child.Verify(text);
  EXPECT_FALSE(v.ok());
  EXPECT_NE(v.reason.find("memory"), std::string::npos) << v.reason;
  // And the next child proves games again.
  EXPECT_TRUE(child.Verify(test::ShortGame(2)).ok());
}

}  // namespace
}  // namespace xelto
