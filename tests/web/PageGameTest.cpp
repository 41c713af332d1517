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
#include "frontends/web/PageOnline.h"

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
    hooks.padStick = [this] { return stick; };
    hooks.filesChanged = [this] { ++filesChanged; };
    hooks.gameEnded = [this](const Replay& r) { ended.push_back(r); };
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
  std::pair<int32_t, int32_t> stick{0, 0};
  int filesChanged = 0;
  std::vector<Replay> ended;  // the games the page was told of, for its score board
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
  // The new run's screens open on their keys, for the new run's game.
  for (const int32_t code : {58, 59, 60}) {  // F1, F2, F3
    EXPECT_EQ(page.game->KeyDown(static_cast<uint16_t>(112 + code - 58), false, code),
              PageGame::KeyAnswer::kUsed);
    page.Animate(1);
    EXPECT_TRUE(page.game->ScreenOpen()) << code;
    page.game->KeyDown(kEsc, false, 41);
    page.Animate(1);
    page.game->KeyUp(41);
    EXPECT_FALSE(page.game->ScreenOpen()) << code;
  }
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

  // The replay plays in the theatre with its own keys (the player's are not the game's),
  // checked first, saves nothing, and gives the page back to the player's game when it is over,
  // with the hash of its last frame: the replay's own final.
  Replay r;
  std::string error;
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  const int64_t length = r.frames;
  const uint64_t final = r.final;
  uint64_t told = 0;
  page.game->OnWatched([&](uint64_t hash) { told = hash; });
  ASSERT_TRUE(page.game->Watch(std::move(r), &error)) << error;
  EXPECT_EQ(page.game->WatchState(), PageGame::Watched::kPlaying);
  EXPECT_EQ(page.game->KeyDown(kX, false), PageGame::KeyAnswer::kIgnored);
  int32_t best = 0;
  for (int64_t k = 0; k <= length + 2 && page.game->Watching(); ++k) {
    page.Animate(1);
    if (page.game->Watching()) best = std::max(best, page.game->World()->score);
  }
  EXPECT_EQ(best, score);
  page.Animate(2);
  EXPECT_FALSE(page.game->Watching());
  EXPECT_EQ(page.game->WatchState(), PageGame::Watched::kDone);
  EXPECT_EQ(page.game->WatchedFinal(), final);
  EXPECT_EQ(told, final);
  EXPECT_FALSE(page.game->Ended());
  EXPECT_EQ(page.State(), kStateTitle);
  EXPECT_EQ(page.Replays().size(), 1u);
  EXPECT_TRUE(page.box.said.empty() || page.box.said.back() != "Press a key to play again.");
  // Esc ends a replay, and the player's game is back on the title screen.
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  ASSERT_TRUE(page.game->Watch(std::move(r), &error)) << error;
  page.Animate(20);
  EXPECT_EQ(page.game->KeyDown(kEsc, false), PageGame::KeyAnswer::kUsed);
  page.Animate(2);
  EXPECT_FALSE(page.game->Watching());
  EXPECT_EQ(page.game->WatchState(), PageGame::Watched::kLeft);
  EXPECT_FALSE(page.game->Ended());
  EXPECT_EQ(page.State(), kStateTitle);
  // A replay whose header claims another score, or whose game goes otherwise, is refused with
  // the reason, and nothing is played.
  for (const auto& [field, lie] :
       std::vector<std::pair<std::string, std::string>>{{"score ", "score 999999"},
                                                        {"cleared ", "cleared 1"},
                                                        {"final ", "final 0123456789abcdef"}}) {
    std::string text =
        page.folder.Read(replays[0].lexically_relative(page.folder.Path("")).string());
    const size_t at = text.find("\n" + field) + 1;
    text.replace(at, text.find('\n', at) - at, lie);
    ASSERT_TRUE(ParseReplay(text, r, &error)) << error;
    EXPECT_FALSE(page.game->Watch(std::move(r), &error)) << field;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(page.game->WatchState(), PageGame::Watched::kRefused);
    EXPECT_FALSE(page.game->Watching());
  }
}

// What goes to the score board: each game the player ended, once, and of those only the first
// of the run; never the game so far that a page about to close keeps, nor a watched replay.
TEST(PageGame, TellsOfEachEndedGameOnceAndOnlyTheFirstOfARunIsSent) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  // Fire held until something is shot down (the enemies' random draws move the seed on), then
  // R: the game over.
  const auto playUntilAKill = [&page] {
    page.held.buttons = 1;
    page.Animate(2);
    page.held = {};
    page.Animate(1);
    page.held.buttons = 1;
    for (int k = 0; k < 1200 && page.game->World()->score == 0; ++k) page.Animate(1);
    page.held = {};
    ASSERT_GT(page.game->World()->score, 0);
  };
  const auto quit = [&page] {
    page.game->KeyDown(kR, false);
    page.Animate(2);
  };
  playUntilAKill();
  page.game->SaveNow();
  EXPECT_TRUE(page.ended.empty()) << "the game so far is no ended game";
  quit();
  ASSERT_EQ(page.State(), kStateTitle);
  ASSERT_EQ(page.ended.size(), 1u);
  const Replay first = page.ended[0];
  EXPECT_EQ(first.seed, 0u);
  EXPECT_FALSE(first.practice);
  EXPECT_EQ(WhyNotSentFromPage(first), std::nullopt);

  std::string error;
  ASSERT_TRUE(page.game->Watch(first, &error)) << error;
  for (int64_t k = 0; k <= first.frames + 2 && page.game->Watching(); ++k) page.Animate(1);
  ASSERT_EQ(page.game->WatchState(), PageGame::Watched::kDone);
  EXPECT_EQ(page.ended.size(), 1u) << "a watched replay is no game of the player's";

  playUntilAKill();
  quit();
  ASSERT_EQ(page.ended.size(), 2u);
  EXPECT_NE(page.ended[1].seed, 0u);
  EXPECT_EQ(WhyNotSentFromPage(page.ended[1]),
            "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD");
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

TEST(PageGame, SaveNowKeepsTheGameSoFarAsAReplayThatItsEndReplaces) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  page.held.buttons = 1;
  page.Animate(400);
  page.game->SaveNow();
  page.game->SaveNow();  // hidden, then closed: one replay of the game so far
  auto replays = page.Replays();
  ASSERT_EQ(replays.size(), 1u);
  Replay r;
  std::string error;
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  EXPECT_GE(r.frames, 399);
  // It is a whole replay: the theatre checks it and plays it (the game being played ends).
  {
    Page other;
    ASSERT_TRUE(other.game->Start());
    other.Animate(2);
    EXPECT_TRUE(other.game->Watch(r, &error)) << error;
  }
  // The game goes on, and its own replay takes the place of the one kept so far.
  page.Animate(100);
  page.held = {};
  page.game->KeyDown(kR, false);
  page.Animate(2);
  ASSERT_EQ(page.State(), kStateTitle);
  replays = page.Replays();
  ASSERT_EQ(replays.size(), 1u);
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  EXPECT_GE(r.frames, 499);
}

TEST(PageGame, TheShellsScreensOpenOnTheWindowsKeysAndTakeTheKeys) {
  Page page;
  ASSERT_TRUE(page.game->Start());
  page.Animate(2);
  constexpr int32_t kF1 = 58, kF2 = 59, kF3 = 60, kDownCode = 81;
  for (const int32_t code : {kF1, kF2, kF3}) {
    const uint16_t vk = static_cast<uint16_t>(112 + (code - kF1));
    EXPECT_EQ(page.game->KeyDown(vk, false, code), PageGame::KeyAnswer::kUsed);
    EXPECT_TRUE(page.game->ScreenOpen()) << code;
    // Every key is the screen's, the browser's shortcuts excepted; Esc closes it.
    EXPECT_EQ(page.game->KeyDown(40, false, kDownCode), PageGame::KeyAnswer::kUsed);
    EXPECT_EQ(page.game->KeyDown('R', false, 21, PageGame::kCtrl), PageGame::KeyAnswer::kIgnored);
    page.Animate(2);
    EXPECT_EQ(page.State(), kStateTitle);
    EXPECT_EQ(page.game->KeyDown(kEsc, false, 41), PageGame::KeyAnswer::kUsed);
    page.Animate(2);
    EXPECT_FALSE(page.game->ScreenOpen()) << code;
  }
  // Esc held after it closed a screen is no dash of the game's (dash would start a game on the
  // title) until it is let go. It closes the screen as it comes, before the next frame.
  EXPECT_EQ(page.game->KeyDown(112, false, kF1), PageGame::KeyAnswer::kUsed);
  page.Animate(1);
  page.game->KeyDown(kEsc, false, 41);
  EXPECT_FALSE(page.game->ScreenOpen());
  std::array<uint8_t, 256> escHeld{};
  escHeld[41] = 1;
  page.held = page.game->Keyboard(escHeld);
  page.Animate(30);
  EXPECT_FALSE(page.game->ScreenOpen());
  EXPECT_EQ(page.State(), kStateTitle);
  page.game->KeyUp(41);
  EXPECT_EQ(page.game->Keyboard(escHeld).buttons, 2u);  // a dash again once let go
  page.held = {};
  // Outside the screens the browser keeps its keys: reload, Tab, zoom.
  EXPECT_EQ(page.game->KeyDown(116, false, 62), PageGame::KeyAnswer::kIgnored);  // F5
  EXPECT_EQ(page.game->KeyDown(9, false, 43), PageGame::KeyAnswer::kIgnored);    // Tab
  EXPECT_EQ(page.game->KeyDown(187, false, 46, PageGame::kCtrl), PageGame::KeyAnswer::kIgnored);
  EXPECT_EQ(page.game->KeyDown(37, false, 80), PageGame::KeyAnswer::kUsed);  // left
  // Practice from its menu (F2, then START PRACTICE at the bottom): F5 saves a state there.
  page.game->KeyDown(113, false, kF2);
  page.Animate(1);
  page.game->KeyDown(38, false, 82);  // up, round to the last item
  page.game->KeyDown(13, false, 40);  // Enter chooses it
  page.Animate(2);
  ASSERT_TRUE(page.game->Practising());
  EXPECT_EQ(page.game->KeyDown(116, false, 62, PageGame::kShift), PageGame::KeyAnswer::kUsed);
  page.Animate(2);
  // A practice game in the middle is kept as a practice replay when the page may close.
  page.game->SaveNow();
  const auto replays = page.Replays();
  ASSERT_EQ(replays.size(), 1u);
  EXPECT_TRUE(replays[0].filename().string().starts_with("practice-")) << replays[0];
  // It plays from its start point, as the window plays it: checked to its end and shown.
  Replay r;
  std::string error;
  ASSERT_TRUE(LoadReplay(replays[0].string(), r, &error)) << error;
  ASSERT_TRUE(r.practice.has_value());
  Page other;
  ASSERT_TRUE(other.game->Start());
  other.Animate(2);
  ASSERT_TRUE(other.game->Watch(r, &error)) << error;
  for (int k = 0; k < 20 && other.game->Watching(); ++k) other.Animate(1);
  EXPECT_EQ(other.game->WatchState(), PageGame::Watched::kDone);
  EXPECT_EQ(other.game->WatchedFinal(), r.final);
}

TEST(PageGame, ThePadOpensAndMovesTheScreensAsInTheWindow) {
  constexpr uint32_t kGuide = 1u << 5, kB = 1u << 1, kY = 1u << 3, kLeft = 1u << 13;
  Page page;
  ASSERT_TRUE(page.game->Start());
  page.Animate(2);
  page.pad = kGuide;  // the options
  page.Animate(1);
  page.pad = 0;
  ASSERT_TRUE(page.game->ScreenOpen());
  page.stick = {0, 30000};  // the stick down, held: one move, from MUSIC to EFFECTS
  page.Animate(5);
  page.stick = {0, 0};
  page.Animate(1);
  page.pad = kLeft;  // the d-pad's left: the effects one step down
  page.Animate(1);
  page.pad = kB;  // B closes it, and what changed is saved
  page.Animate(1);
  EXPECT_FALSE(page.game->ScreenOpen());
  // B, still held, is no dash of the game's (dash would start a game on the title) until it is
  // let go.
  EXPECT_EQ(page.game->Pad(InputState{0, 0, kB}).buttons, 0u);
  EXPECT_EQ(page.game->Pad(InputState{0, 0, kB}).buttons, 0u);
  EXPECT_EQ(page.game->Pad(InputState{}).buttons, 0u);
  EXPECT_EQ(page.game->Pad(InputState{0, 0, kB}).buttons, 2u);
  page.pad = 0;
  page.Animate(1);
  EXPECT_FALSE(page.game->ScreenOpen());
  EXPECT_EQ(page.State(), kStateTitle);
  const std::string ini = page.folder.Read("Xelto.ini");
  EXPECT_NE(ini.find("effects=9"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("music="), std::string::npos) << ini;
  page.pad = kY;  // the practice menu
  page.Animate(1);
  page.pad = 0;
  page.Animate(1);
  EXPECT_TRUE(page.game->ScreenOpen());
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
