// The shell's game on headless devices, as the window and the page drive it: its lines (the
// title's keys, the pause's panel, practice's key strip) reach the display and never the game's
// picture, F10 shows and hides the strip, F2 starts practice again at once, and auto-fire
// shapes the player's input when the front end says it is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "play/ShellGame.h"

namespace xelto {
namespace {

constexpr uint16_t kEsc = 27, kF2 = 113, kF10 = 121;

// Keeps the last picture shown.
struct KeptDisplay final : IDisplay {
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override {}
  void Present(const BackBuffer& back) override { *shown = back; }
  void HideCursor() override {}
  std::unique_ptr<BackBuffer> shown = std::make_unique<BackBuffer>();
};

std::string BuiltStage() {
  std::ifstream f(std::filesystem::path(XELTO_GAME_DIR) / "data/stage01.dat", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Shell {
  explicit Shell(const std::string& ini = test::DefaultIni()) {
    folder.Write("Xelto.ini", ini);
    folder.Write("data/stage01.dat", BuiltStage());
    session =
        std::make_unique<FrameSession>(devices, SessionSetup{folder.Path("Xelto.ini").string()});
    EXPECT_TRUE(session->Start());
    game = std::make_unique<ShellGame>(
        *session, screens, shown, [this](const Replay&) { ++kept; }, folder.Path("replays"));
  }
  bool Frame(std::vector<uint16_t> keys = {}, InputState state = {}) {
    FrameInput in{state, std::move(keys)};
    const ShellKeys k = TakeShellKeys(in, game->Practising(), 0, false);
    return game->Frame(in, k);
  }
  // The picture rows in [y0, y1) in which what was shown is not the game's own picture.
  std::set<int32_t> RowsDrawnOver(int32_t y0 = 0, int32_t y1 = kBackH) const {
    std::set<int32_t> rows;
    const BackBuffer& game = session->Picture();
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = 0; x < kBackW; ++x) {
        const size_t i = static_cast<size_t>(y * kBackW + x);
        if (window.shown->px[i] != game.px[i]) rows.insert(y);
      }
    }
    return rows;
  }

  test::GameFolder folder;
  KeptDisplay window;
  ShellDisplay shown{window};
  ScreenDisplay screenShown{shown};
  ScreenHost screens{screenShown};
  HeadlessPlatform headless;  // its devices but the display
  Platform devices{shown,          headless.input, headless.sound,
                   headless.music, headless.clock, headless.box};
  std::unique_ptr<FrameSession> session;
  std::unique_ptr<ShellGame> game;
  int kept = 0;
};

TEST(ShellGame, TheTitlesKeysAndThePausesPanelAreDrawnOnlyOnTheWayToTheDisplay) {
  Shell s;
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(s.Frame());
  // The title's line of keys, in the font's rows from 226.
  const std::set<int32_t> title = s.RowsDrawnOver();
  ASSERT_FALSE(title.empty());
  EXPECT_GE(*title.begin(), 226);
  EXPECT_LT(*title.rbegin(), 234);
  // The pause: its panel over the picture of the frame before, dimmed, everywhere.
  ASSERT_TRUE(s.Frame({kEsc}));
  ASSERT_EQ(s.session->World().state, kStatePause);
  ASSERT_TRUE(s.Frame());
  const std::set<int32_t> pause = s.RowsDrawnOver();
  EXPECT_TRUE(pause.contains(84)) << "no PAUSED";  // the panel's title
  // Over the title's picture, dimmed, and not over the game's blank pause screen.
  EXPECT_GT(pause.size(), 60u);
}

TEST(ShellGame, PracticesKeyStripShowsForFiveSecondsAndF10ShowsOrHidesIt) {
  Shell p;
  // The strip ends above the PRACTICE line, the font's bottom row, which practice always has.
  const auto strip = [&p] { return p.RowsDrawnOver(0, 232); };
  std::string error;
  ASSERT_EQ(p.game->StartPractice("stage", 0, &error), ShellGame::PracticeStart::kStarted) << error;
  ASSERT_TRUE(p.Frame());
  ASSERT_FALSE(strip().empty());
  EXPECT_GE(*strip().begin(), 190);
  EXPECT_LT(*strip().rbegin(), 230);
  EXPECT_EQ(p.RowsDrawnOver(232, kBackH).size(), 8u);
  ASSERT_TRUE(p.Frame({kF10}));
  EXPECT_TRUE(strip().empty());
  ASSERT_TRUE(p.Frame({kF10}));  // shown again, now until F10
  for (int k = 0; k < 320; ++k) ASSERT_TRUE(p.Frame());
  EXPECT_FALSE(strip().empty());
  ASSERT_TRUE(p.Frame({kF10}));
  EXPECT_TRUE(strip().empty());
  // Shown by itself at a new start, for five seconds.
  p.game->Leave();
  ASSERT_EQ(p.game->StartPractice("stage", 0, &error), ShellGame::PracticeStart::kStarted) << error;
  ASSERT_TRUE(p.Frame());
  EXPECT_FALSE(strip().empty());
  for (int k = 0; k < 298; ++k) ASSERT_TRUE(p.Frame());
  EXPECT_FALSE(strip().empty());
  ASSERT_TRUE(p.Frame());
  EXPECT_TRUE(strip().empty());
}

TEST(ShellGame, F2InPracticeStartsTheSamePointAgainAtOnce) {
  Shell s;
  std::string error;
  ASSERT_EQ(s.game->StartPractice("1", 5, &error), ShellGame::PracticeStart::kStarted) << error;
  for (int k = 0; k < 90; ++k) ASSERT_TRUE(s.Frame());
  ASSERT_EQ(s.game->PracticeSoFar()->input.size(), 90);
  const Replay before = *s.game->PracticeSoFar();
  ASSERT_TRUE(s.Frame({kF2}));
  ASSERT_TRUE(s.game->Practising());
  EXPECT_EQ(s.kept, 1);  // the game left behind, kept as every practice game is
  const Replay again = *s.game->PracticeSoFar();
  EXPECT_EQ(again.input.size(), 1);  // this frame is the new game's first
  EXPECT_EQ(again.practice, before.practice);
  EXPECT_EQ(again.rank, 5);
  EXPECT_FALSE(s.screens.Active());
}

TEST(ShellGame, AutoFireShapesThePlayersInputOnlyWhenTheFrontEndSaysSo) {
  // Fire held through a game: with auto-fire it is let go for the frame after each volley, and
  // the practice replay keeps those presses.
  for (const bool on : {false, true}) {
    Shell s;
    s.game->AutoFireFrom([on] { return on; });
    std::string error;
    ASSERT_EQ(s.game->StartPractice("1", 0, &error), ShellGame::PracticeStart::kStarted) << error;
    const InputState fire{0, 0, 1};
    for (int k = 0; k < 200; ++k) ASSERT_TRUE(s.Frame({}, fire));
    const Replay r = *s.game->PracticeSoFar();
    int64_t letGo = 0;
    for (int64_t k = 0; k < r.input.size(); ++k) letGo += (r.input[k].state.buttons & 1u) == 0;
    if (on) {
      EXPECT_GT(letGo, 4) << "auto-fire on";
    } else {
      EXPECT_EQ(letGo, 0) << "auto-fire off";
    }
  }
}

}  // namespace
}  // namespace xelto
