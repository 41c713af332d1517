// The shell's game on headless devices, as the window and the page drive it: its lines (the
// title's keys, the pause's panel, practice's key strip, the ghost of the best kept game) reach
// the display and never the game's picture, F10 shows and hides the strip, F2 starts practice again
// at once, and auto-fire shapes the player's input when the front end says it is on; a front end's
// lines over the title, and the score board's list in the theatre with its replays checked before
// they play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "files/ReplayFolder.h"
#include "play/ShellGame.h"
#include "world/StateHash.h"

namespace xelto {
namespace {

constexpr uint16_t kEsc = 27, kF2 = 113, kF10 = 121;
constexpr int32_t kF3Key = keycode::kF1 + 2;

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

// A front end's lines (where a sent game placed) over the title for their frames there, which
// count only while they are seen; with the daily key the title's keys take two lines, both
// below the game's title picture.
TEST(ShellGame, AnnouncedLinesShowOnTheTitleForTheirFramesOnly) {
  Shell s;
  s.game->OfferDailyKey();
  ASSERT_TRUE(s.Frame());
  const std::set<int32_t> keys = s.RowsDrawnOver();
  ASSERT_FALSE(keys.empty());
  EXPECT_GE(*keys.begin(), 224);
  EXPECT_LT(*keys.rbegin(), kBackH);
  EXPECT_TRUE(keys.contains(224) && keys.contains(236)) << "two lines of keys";
  const auto announced = [&s] { return !s.RowsDrawnOver(124, 150).empty(); };
  EXPECT_FALSE(announced());
  s.game->Announce({"PLACED 1ST ON RANK 3", "AND A SECOND LINE"}, 3);
  ASSERT_TRUE(s.Frame());
  EXPECT_TRUE(announced());
  EXPECT_FALSE(s.RowsDrawnOver(134, 142).empty()) << "the second line";
  EXPECT_TRUE(s.game->Announcing()) << "the next lines would cut these short";
  // A screen over the title: the lines wait.
  ASSERT_TRUE(s.screens.OfferKey(kF3Key));
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(s.Frame());
  s.screens.Handle({ScreenMove::Close, keycode::kEscape, -1});
  ASSERT_FALSE(s.screens.Active());
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(s.Frame());
    EXPECT_TRUE(announced()) << k;
  }
  EXPECT_FALSE(s.game->Announcing()) << "its frames are over: the next lines may come";
  ASSERT_TRUE(s.Frame());
  EXPECT_FALSE(announced());
}

std::string BuiltDemo() {
  return (std::filesystem::path(XELTO_GAME_DIR) / "data/demo.xrp").string();
}

// The board's list as a front end with a board brings it: Tab on the theatre's list turns to
// it, asked for the title's rank; a chosen entry's replay is checked before it plays (one that
// does not go as recorded is refused and the list stays), then plays, and leaving it brings the
// board's list back, asked anew.
TEST(ShellGame, TheBoardsListComesOnTabAndItsReplaysAreCheckedBeforeTheyPlay) {
  Shell s;
  Replay demo;
  std::string error;
  ASSERT_TRUE(LoadReplay(BuiltDemo(), demo, &error)) << error;
  int32_t asked = 0;
  bool answered = false;
  std::string fetched;
  std::optional<FetchedReplay> coming;
  OnlineList list;
  list.ask = [&](int32_t rank) {
    asked = rank;
    answered = false;
  };
  list.entries = [&]() -> std::optional<std::vector<TheatreEntry>> {
    if (!answered) return std::nullopt;
    TheatreEntry e;
    e.id = e.path = "abcdefgh234567ab";
    e.row = "  1 DANA         103900  3:10 CLEAR";
    return std::vector<TheatreEntry>{e};
  };
  list.waiting = [] { return std::string("ASKING THE BOARD"); };
  list.none = [] { return std::string("NO GAMES"); };
  list.fetch = [&](const TheatreEntry& t) { fetched = t.id; };
  list.arrived = [&] { return std::exchange(coming, std::nullopt); };
  list.downloading = [] { return std::string("DOWNLOADING"); };
  s.game->OfferOnlineList(list);
  ASSERT_TRUE(s.Frame());
  ASSERT_TRUE(s.screens.OfferKey(kF3Key));
  ASSERT_TRUE(s.Frame());
  s.screens.Handle({ScreenMove::None, keycode::kTab, -1});
  ASSERT_TRUE(s.Frame());
  EXPECT_EQ(asked, s.session->World().rank);
  answered = true;
  ASSERT_TRUE(s.Frame());
  const auto choose = [&s] { s.screens.Handle({ScreenMove::Choose, keycode::kEnter, -1}); };
  const auto settle = [&] {
    for (int k = 0; k < 20'000 && (coming || s.game->Playing().Checking()); ++k)
      ASSERT_TRUE(s.Frame());
  };

  Replay bad = demo;
  bad.hashes[bad.hashes.size() / 2].second ^= 1;
  choose();
  EXPECT_EQ(fetched, "abcdefgh234567ab");
  ASSERT_TRUE(s.Frame());  // downloading: nothing has come
  coming = FetchedReplay{bad, {}};
  settle();
  EXPECT_FALSE(s.game->Watching()) << "a replay that does not go as recorded plays";
  EXPECT_TRUE(s.screens.Active());

  fetched.clear();
  choose();
  coming = FetchedReplay{demo, {}};
  settle();
  ASSERT_TRUE(s.Frame());
  EXPECT_EQ(fetched, "abcdefgh234567ab");
  EXPECT_TRUE(s.game->Watching());
  EXPECT_FALSE(s.screens.Active());
  for (int k = 0; k < 60; ++k) ASSERT_TRUE(s.Frame());
  EXPECT_EQ(s.game->Playing().FrameNo(), 61);

  asked = 0;
  ASSERT_TRUE(s.Frame({kEsc}));
  EXPECT_FALSE(s.game->Watching());
  EXPECT_TRUE(s.screens.Active());
  EXPECT_EQ(asked, s.session->World().rank) << "the board's list is asked for again";
}

// The ghost of the best kept game of the rank (the committed demo: the rank-3 clear) runs beside
// a practice game and is drawn over the picture on its way to the display alone, its pixels
// within its ship's sprite: the game's picture, state and sounds stay those of a practice
// without it. The menu's GHOST line turns it off; a rank with no kept game has none.
TEST(ShellGame, TheGhostOfTheBestKeptGameIsDrawnOnlyOnTheWayToTheDisplay) {
  Replay demo;
  std::string error;
  ASSERT_TRUE(LoadReplay(BuiltDemo(), demo, &error)) << error;
  ASSERT_EQ(demo.rank, 3);
  Shell with(test::DefaultIni(3)), without(test::DefaultIni(3));
  ASSERT_TRUE(SaveReplay(with.folder.Path("replays"), demo, &error)) << error;
  const auto startFromMenu = [](Shell& s) {
    ASSERT_TRUE(s.screens.OfferKey(keycode::kF1 + 1));
    ASSERT_TRUE(s.Frame());
    s.screens.Handle({ScreenMove::Up, 0, -1});  // round to START PRACTICE
    s.screens.Handle({ScreenMove::Choose, keycode::kEnter, -1});
    ASSERT_FALSE(s.screens.Active());
    ASSERT_TRUE(s.game->Practising());
  };
  startFromMenu(with);
  startFromMenu(without);
  ASSERT_NE(with.game->PracticeGhost(), nullptr);
  EXPECT_EQ(without.game->PracticeGhost(), nullptr);
  int32_t drawn = 0;
  for (int k = 0; k < 400; ++k) {
    const InputState moving{k % 120 < 60 ? 1 : -1, k % 90 < 45 ? -1 : 1, 1};
    // A pause on the way: the ghost waits with the game.
    const std::vector<uint16_t> keys = k == 200   ? std::vector<uint16_t>{kEsc}
                                       : k == 230 ? std::vector<uint16_t>{32}
                                                  : std::vector<uint16_t>{};
    ASSERT_TRUE(with.Frame(keys, moving));
    ASSERT_TRUE(without.Frame(keys, moving));
    const WorldState& ghost = with.game->PracticeGhost()->World();
    ASSERT_EQ(ghost.stageFrame, with.session->World().stageFrame) << k;
    ASSERT_EQ(ghost.stageClock, with.session->World().stageClock) << k;
    ASSERT_EQ(StateHash(with.session->World()), StateHash(without.session->World())) << k;
    ASSERT_EQ(with.session->Picture().px, without.session->Picture().px) << k;
    ASSERT_TRUE(std::equal(with.session->Calls().begin(), with.session->Calls().end(),
                           without.session->Calls().begin(), without.session->Calls().end()))
        << k;
    const auto ship = with.game->PracticeGhost()->Ship();
    for (int32_t y = 0; y < kBackH; ++y) {
      for (int32_t x = 0; x < kBackW; ++x) {
        const size_t i = static_cast<size_t>(y * kBackW + x);
        if (with.window.shown->px[i] == without.window.shown->px[i]) continue;
        ASSERT_TRUE(ship.has_value()) << k;
        const SpriteRegistry& sprites = with.session->Shell().Assets().sprites;
        ASSERT_TRUE(x >= ship->X && x < ship->X + sprites.ShapeWidth(ship->Shape) && y >= ship->Y &&
                    y < ship->Y + sprites.ShapeHeight(ship->Shape))
            << k << " at " << x << ", " << y;
        ++drawn;
      }
    }
  }
  EXPECT_GT(drawn, 400) << "the ghost's ship is seen";
  EXPECT_EQ(with.game->PracticeGhost()->Frames(), 400 - 30);
  // Off in the menu: none, until it is on again.
  const auto toTheTitle = [&with] {
    for (int k = 0; k < 10 && with.game->Practising(); ++k) ASSERT_TRUE(with.Frame({kKeyR}));
    ASSERT_FALSE(with.game->Practising());
    ASSERT_EQ(with.game->PracticeGhost(), nullptr);
  };
  // The menu from the title, its GHOST line switched by `move`, then `last` (start or close).
  const auto switchGhost = [&with, &toTheTitle](ScreenMove move, ScreenMove last) {
    toTheTitle();
    ASSERT_TRUE(with.screens.OfferKey(keycode::kF1 + 1));
    ASSERT_TRUE(with.Frame());
    for (int k = 0; k < 6; ++k) with.screens.Handle({ScreenMove::Down, 0, -1});
    with.screens.Handle({move, 0, -1});
    if (last == ScreenMove::Choose) with.screens.Handle({ScreenMove::Down, 0, -1});
    with.screens.Handle(
        {last, last == ScreenMove::Choose ? keycode::kEnter : keycode::kEscape, -1});
    ASSERT_FALSE(with.screens.Active());
  };
  switchGhost(ScreenMove::Right, ScreenMove::Choose);
  EXPECT_FALSE(with.game->GhostOn());
  ASSERT_TRUE(with.game->Practising());
  EXPECT_EQ(with.game->PracticeGhost(), nullptr);
  switchGhost(ScreenMove::Left, ScreenMove::Close);
  EXPECT_TRUE(with.game->GhostOn());
  // Another rank has no kept game: no ghost; the boss of rank 3 has one, lined up there.
  ASSERT_EQ(with.game->StartPractice("stage", 4, &error), ShellGame::PracticeStart::kStarted);
  EXPECT_EQ(with.game->PracticeGhost(), nullptr);
  with.game->Leave();
  ASSERT_EQ(with.game->StartPractice("boss", 3, &error), ShellGame::PracticeStart::kStarted);
  ASSERT_NE(with.game->PracticeGhost(), nullptr);
  EXPECT_EQ(with.game->PracticeGhost()->World().stageClock, with.session->World().stageClock);
}

}  // namespace
}  // namespace xelto
