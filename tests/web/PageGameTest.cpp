// The page's game on headless devices: the animation frames drive the frame session at 60 frames
// a second, keys reach the game with the next frame, a hidden page pauses it (never ends it), a
// run that ended starts again at a key, a game that ends leaves its replay and hi score, and a
// replay played gives the page back to the player.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "frontends/web/PageGame.h"

namespace xelto {
namespace {

using test::DefaultIni;
using test::GameFolder;

constexpr uint16_t kEsc = 27, kR = 82, kX = 88;

// The message box's last words.
struct NoteBox final : IMessageBox {
  std::vector<std::string> said;
  void Warning(std::string_view text) override { said.emplace_back(text); }
  void Error(std::string_view text) override { said.emplace_back(text); }
};

// A page on headless devices in a game folder of its own, with the built game's stage, at a
// display of `hz` animation frames a second.
struct Page {
  explicit Page(double hz = 60.0, const std::string& ini = DefaultIni()) : frameMs(1000.0 / hz) {
    folder.Write("Xelto.ini", ini);
    std::filesystem::copy_file(std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat",
                               folder.Path("data/stage01.dat"));
    GameFolders f;
    f.settings = folder.Path("Xelto.ini");
    f.replays = folder.Path("replays");
    PageGame::Hooks hooks;
    hooks.latch = [this] { return held; };
    hooks.padButtons = [this] { return pad; };
    hooks.filesChanged = [this] { ++filesChanged; };
    game = std::make_unique<PageGame>(devices, f, true, hooks);
  }
  // `n` animation frames.
  void Animate(int n) {
    for (int k = 0; k < n; ++k) {
      now += frameMs;
      clock.now = static_cast<uint32_t>(now);
      game->AnimationFrame(now);
    }
  }
  int32_t State() const { return game->World()->state; }
  std::vector<std::filesystem::path> Replays() const {
    std::vector<std::filesystem::path> out;
    if (std::filesystem::exists(folder.Path("replays"))) {
      for (const auto& e : std::filesystem::directory_iterator(folder.Path("replays"))) {
        out.push_back(e.path());
      }
    }
    return out;
  }

  GameFolder folder;
  HeadlessDisplay display;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  FrameClock clock;
  NoteBox box;
  Platform devices{display, input, sound, music, clock, box};
  InputState held;
  uint32_t pad = 0;  // the pad's buttons in a game controller's order
  int filesChanged = 0;
  double frameMs;
  double now = 1000.0;
  std::unique_ptr<PageGame> game;
};

TEST(PageGame, RunsSixtyFramesASecondOnAnyDisplayAndNoBurstAfterAGap) {
  for (double hz : {60.0, 75.0, 120.0, 144.0}) {
    Page page(hz);
    ASSERT_TRUE(page.game->Start());
    page.Animate(static_cast<int>(hz * 2));
    EXPECT_NEAR(page.game->Frames(), 120, 1) << hz << " Hz";
    // Ten seconds without an animation frame (a hidden tab): one frame, not six hundred.
    const int64_t before = page.game->Frames();
    page.now += 10000.0;
    page.Animate(1);
    EXPECT_LE(page.game->Frames() - before, 1) << hz << " Hz";
  }
}

TEST(PageGame, AHiddenPagePausesOnceAndNeverEndsTheGame) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  page.held.buttons = 1;
  page.Animate(1);
  page.held = {};
  page.Animate(30);
  ASSERT_TRUE(page.State() == kStateStart || page.State() == kStatePlay) << page.State();
  // Hidden twice before the next frame, and again on the pause screen: one Esc in all, or the
  // second would end the game.
  page.game->Hidden();
  page.game->Hidden();
  page.Animate(5);
  EXPECT_EQ(page.State(), kStatePause);
  page.game->Hidden();
  page.Animate(5);
  EXPECT_EQ(page.State(), kStatePause);
  EXPECT_FALSE(page.game->Ended());
  // The player's own Esc on its way, then hidden: still one Esc.
  EXPECT_EQ(page.game->KeyDown(kX, false), PageGame::KeyAnswer::kIgnored);
  page.Animate(1);
  ASSERT_NE(page.State(), kStatePause);
  EXPECT_EQ(page.game->KeyDown(kEsc, false), PageGame::KeyAnswer::kUsed);
  page.game->Hidden();
  page.Animate(5);
  EXPECT_EQ(page.State(), kStatePause);
  EXPECT_FALSE(page.game->Ended());
  // Esc's auto-repeat on the pause screen is swallowed; a fresh Esc ends the run.
  EXPECT_EQ(page.game->KeyDown(kEsc, true), PageGame::KeyAnswer::kUsed);
  page.Animate(5);
  EXPECT_FALSE(page.game->Ended());
  page.game->KeyDown(kEsc, false);
  page.Animate(1);
  EXPECT_TRUE(page.game->Ended());
  EXPECT_EQ(page.box.said.back(), "Press a key to play again.");
  // The next key starts another run, on the title screen again.
  EXPECT_EQ(page.game->KeyDown(kX, false), PageGame::KeyAnswer::kRestarted);
  page.Animate(3);
  EXPECT_FALSE(page.game->Ended());
  EXPECT_EQ(page.State(), kStateTitle);
  EXPECT_EQ(page.game->Frames(), 3);
}

TEST(PageGame, AnEndedGameLeavesItsReplayAndHiScoreAndTheReplayPlaysBack) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  // Fire held until something is shot down and a little longer, then R: back to the title, the
  // game over.
  page.held.buttons = 1;
  for (int k = 0; k < 1200 && page.game->World()->score == 0; ++k) page.Animate(1);
  page.Animate(30);
  const int32_t score = page.game->World()->score;
  ASSERT_GT(score, 0);
  page.held = {};
  const int before = page.filesChanged;
  page.game->KeyDown(kR, false);
  page.Animate(2);
  ASSERT_EQ(page.State(), kStateTitle);
  EXPECT_GT(page.filesChanged, before);
  EXPECT_NE(page.folder.Read("Xelto.ini").find("his=" + std::to_string(score)), std::string::npos)
      << page.folder.Read("Xelto.ini");
  const auto replays = page.Replays();
  ASSERT_EQ(replays.size(), 1u);

  // The replay plays with its own keys (the player's are not the game's), saves nothing, and
  // gives the page back to the player's game when it is over.
  Replay r;
  std::string error;
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  const int64_t length = r.frames;
  ASSERT_TRUE(page.game->Start(std::move(r)));
  EXPECT_TRUE(page.game->Playback());
  EXPECT_EQ(page.game->KeyDown(kX, false), PageGame::KeyAnswer::kIgnored);
  int32_t best = 0;
  for (int64_t k = 0; k <= length && page.game->Playback(); ++k) {
    page.Animate(1);
    if (page.game->Playback()) best = std::max(best, page.game->World()->score);
  }
  EXPECT_EQ(best, score);
  page.Animate(2);
  EXPECT_FALSE(page.game->Playback());
  EXPECT_FALSE(page.game->Ended());
  EXPECT_EQ(page.State(), kStateTitle);
  EXPECT_EQ(page.Replays().size(), 1u);
  EXPECT_TRUE(page.box.said.empty() || page.box.said.back() != "Press a key to play again.");
  // Esc ends a replay at once, and the player's game is back on the title screen.
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  ASSERT_TRUE(page.game->Start(std::move(r)));
  page.Animate(20);
  EXPECT_EQ(page.game->KeyDown(kEsc, false), PageGame::KeyAnswer::kUsed);
  EXPECT_FALSE(page.game->Playback());
  page.Animate(2);
  EXPECT_FALSE(page.game->Ended());
  EXPECT_EQ(page.State(), kStateTitle);
}

TEST(PageGame, SaveNowWritesTheHiScoreInTheMiddleOfAGame) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  page.held.buttons = 1;
  for (int k = 0; k < 1200 && page.game->World()->score == 0; ++k) page.Animate(1);
  const int32_t score = page.game->World()->score;
  ASSERT_GT(score, 0);
  page.game->SaveNow();
  EXPECT_NE(page.folder.Read("Xelto.ini").find("his=" + std::to_string(score)), std::string::npos);
  EXPECT_NE(page.State(), kStateTitle);
}

TEST(PageGame, ReadsThePlayersControlsFromTheSettingsAtEachStart) {
  Page page(60.0, DefaultIni(1, "[options]\nkey_fire=RETURN\npad_fire=X\n"));
  ASSERT_TRUE(page.game->Start());
  std::array<uint8_t, 256> held{};
  held[40] = 1;  // Enter
  EXPECT_EQ(page.game->Keyboard(held).buttons, 1u);
  held = {};
  held[29] = 1;  // Z, the default fire key no more
  EXPECT_EQ(page.game->Keyboard(held).buttons, 0u);
  EXPECT_EQ(page.game->Pad(InputState{0, 0, 1u << 2}).buttons & 1u, 1u);  // X fires
  // The options changed between two runs count from the next.
  page.folder.Write("Xelto.ini", DefaultIni());
  ASSERT_TRUE(page.game->Start());
  EXPECT_EQ(page.game->Keyboard(held).buttons, 1u);
}

TEST(PageGame, ThePadsStartAndBackAndThePlayersPauseKeyAreTheWindowsKeys) {
  constexpr uint32_t kStart = 1u << 6, kBack = 1u << 4;
  Page page(60.0, DefaultIni(1, "[options]\nkey_pause=P\n"));
  ASSERT_TRUE(page.game->Start());
  page.held.buttons = 1;
  page.Animate(1);
  page.held = {};
  page.Animate(10);
  ASSERT_NE(page.State(), kStatePause);
  // Start pauses; held, it does nothing more; pressed again it resumes.
  page.pad = kStart;
  page.Animate(5);
  EXPECT_EQ(page.State(), kStatePause);
  page.pad = 0;
  page.Animate(1);
  page.pad = kStart;
  page.Animate(1);
  EXPECT_NE(page.State(), kStatePause);
  page.pad = 0;
  page.Animate(1);
  // The player's pause key (P, code 19) does the same, its auto-repeat nothing.
  EXPECT_EQ(page.game->KeyDown('P', false, 19), PageGame::KeyAnswer::kUsed);
  page.Animate(1);
  EXPECT_EQ(page.State(), kStatePause);
  page.game->KeyDown('P', true, 19);
  page.Animate(1);
  EXPECT_EQ(page.State(), kStatePause);
  // Back in the pause screen goes to the title once it is let go.
  page.pad = kBack;
  page.Animate(3);
  EXPECT_EQ(page.State(), kStatePause);
  page.pad = 0;
  page.Animate(1);
  EXPECT_EQ(page.State(), kStateTitle);
  // Start pressed while Back is held on the pause screen ends the run.
  page.held.buttons = 1;
  page.Animate(1);
  page.held = {};
  page.Animate(5);
  page.game->KeyDown(kEsc, false);
  page.Animate(1);
  ASSERT_EQ(page.State(), kStatePause);
  page.pad = kBack;
  page.Animate(1);
  page.pad = kBack | kStart;
  page.Animate(1);
  EXPECT_TRUE(page.game->Ended());
}

}  // namespace
}  // namespace xelto
