// The shell's screens over a running game: while one is open the game's frame step does not run,
// so a game with a screen opened in the middle of play is the same game, frame for frame and in
// its replay, as one without; the screen is drawn over the frozen picture, which stays as it was.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "SimFixture.h"
#include "session/ScreenHost.h"

namespace xelto {
namespace {

using test::Press;
using test::Sim;

// The last picture shown.
struct ShownPicture final : IDisplay {
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override {}
  void Present(const BackBuffer& back) override {
    shown = back;
    ++presents;
  }
  void HideCursor() override {}
  BackBuffer shown;
  int32_t presents = 0;
};

// A menu of one value that the screen's events step.
std::unique_ptr<MenuScreen> OneValueMenu(int32_t& value) {
  auto menu = std::make_unique<MenuScreen>("OPTIONS");
  menu->Add({"VALUE", [&value] { return std::to_string(value); },
             [&value](int32_t step) { value += step; }, nullptr});
  return menu;
}

struct Played {
  std::vector<std::string> trace;
  std::optional<Replay> replay;
};

// 400 frames of play holding fire and moving; with `screenAt`, a screen is open for 500 frames
// after that frame.
Played Play(std::optional<int32_t> screenAt) {
  Played out;
  Sim sim("", test::DefaultIni(),
          [&out](SessionSetup& s) { s.onReplay = [&out](const Replay& r) { out.replay = r; }; });
  EXPECT_TRUE(sim.started);
  ShownPicture display;
  ScreenHost host(display);
  int32_t value = 0;
  host.OpenOnKey(keycode::kF1, [&value] { return OneValueMenu(value); });
  for (int32_t f = 0; f < 400; ++f) {
    sim.Step(Press(1, f % 50 < 25 ? 1 : -1, 0));
    if (!screenAt || f != *screenAt) continue;
    const BackBuffer frozen = sim.Session().Picture();
    const int64_t framesBefore = sim.Frames();
    EXPECT_TRUE(host.OfferKey(keycode::kF1));
    EXPECT_FALSE(host.OfferKey(keycode::kF1)) << "a second screen opened by the same key";
    for (int32_t k = 0; k < 500 && host.Active(); ++k) {
      std::vector<ScreenEvent> events;
      if (k == 10 || k == 20) events.push_back({ScreenMove::Right, keycode::kRight, -1});
      if (k == 499) events.push_back({ScreenMove::Close, keycode::kEscape, -1});
      host.Frame(sim.Session(), events);
      if (k == 100) {
        EXPECT_NE(display.shown.px, frozen.px) << "the screen is not drawn";
        // The game's picture is the frozen one still; the screen was drawn on a copy.
        EXPECT_EQ(sim.Session().Picture().px, frozen.px);
      }
    }
    EXPECT_FALSE(host.Active());
    EXPECT_EQ(value, 2);
    EXPECT_EQ(sim.Frames(), framesBefore) << "the game ran frames while the screen was open";
    EXPECT_EQ(display.presents, 500);
    // The frame the screen closed in shows the game as it was left.
    EXPECT_EQ(display.shown.px, frozen.px);
  }
  sim.Steps(30, Press(0, 0, 1));
  sim.Step({}, {kKeyEscape});
  sim.Step({}, {kKeyEscape});
  sim.Finish();
  out.trace = sim.Lines();
  return out;
}

TEST(ScreenHost, AScreenOpenInPlayLeavesTheGameAndItsReplayAsWithoutIt) {
  const Played plain = Play(std::nullopt);
  const Played withScreen = Play(200);
  ASSERT_TRUE(plain.replay && withScreen.replay);
  EXPECT_EQ(withScreen.trace, plain.trace);
  EXPECT_GT(plain.replay->frames, 400);
  EXPECT_EQ(withScreen.replay->frames, plain.replay->frames);
  EXPECT_EQ(withScreen.replay->input, plain.replay->input);
  EXPECT_EQ(withScreen.replay->final, plain.replay->final);
}

// A screen that opens another (a page of the options) hands over to it, and comes back on top
// when that one closes; a close closes only the screen on top.
TEST(ScreenHost, AScreenOpenedByAScreenGoesOnTop) {
  Sim sim;
  ASSERT_TRUE(sim.started);
  sim.Step();
  ShownPicture display;
  ScreenHost host(display);
  struct Opener : MenuScreen {
    Opener() : MenuScreen("OPTIONS") {
      Add({"CONTROLS", nullptr, nullptr, [this] {
             Open(std::make_unique<PageScreen>("CONTROLS", std::vector<std::string>{"FIRE Z"}));
           }});
    }
  };
  host.Open(std::make_unique<Opener>());
  ShellScreen* first = host.Top();
  const ScreenEvent choose{ScreenMove::Choose, keycode::kEnter, -1};
  const ScreenEvent close{ScreenMove::Close, keycode::kEscape, -1};
  host.Frame(sim.Session(), std::vector<ScreenEvent>{choose});
  ASSERT_NE(host.Top(), first);
  EXPECT_NE(dynamic_cast<PageScreen*>(host.Top()), nullptr);
  host.Frame(sim.Session(), std::vector<ScreenEvent>{close});
  EXPECT_EQ(host.Top(), first);
  host.Frame(sim.Session(), std::vector<ScreenEvent>{close});
  EXPECT_FALSE(host.Active());
}

// The press a screen closes on is told to the driver, whichever way the screen closed: a close,
// a choice that closes it (a list's entry, "START PRACTICE"), a pad button; a press that does not
// close one is not.
TEST(ScreenHost, ThePressThatClosesAScreenIsTold) {
  Sim sim;
  ASSERT_TRUE(sim.started);
  sim.Step();
  ShownPicture display;
  ScreenHost host(display);
  const ScreenEvent down{ScreenMove::Down, keycode::kDown, -1};
  const ScreenEvent esc{ScreenMove::Close, keycode::kEscape, -1};
  const ScreenEvent fire{ScreenMove::Choose, keycode::kZ, -1};
  const ScreenEvent padB{ScreenMove::Close, 0, padbutton::kB};
  auto closingMenu = [] {
    auto menu = std::make_unique<MenuScreen>("LIST");
    MenuScreen* self = menu.get();
    menu->Add({"PLAY", nullptr, nullptr, [self] { self->Close(); }});
    return menu;
  };
  for (const ScreenEvent& closer : {esc, fire, padB}) {
    host.Open(closingMenu());
    host.Frame(sim.Session(), std::vector<ScreenEvent>{down});
    EXPECT_TRUE(host.TakeClosingPresses().empty());
    host.Frame(sim.Session(), std::vector<ScreenEvent>{closer, down});
    EXPECT_FALSE(host.Active());
    const std::vector<ScreenEvent> told = host.TakeClosingPresses();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].key, closer.key);
    EXPECT_EQ(told[0].padButton, closer.padButton);
    EXPECT_TRUE(host.TakeClosingPresses().empty()) << "told twice";
  }
}

// A press held back reads as let go, key or pad button, until it is seen let go once; then it
// counts again as soon as it is pressed.
TEST(PressesHeldBack, AHeldBackPressReadsAsUpUntilLetGo) {
  PressesHeldBack back;
  std::array<uint8_t, 300> held{};
  held[keycode::kEscape] = 1;
  held[keycode::kUp] = 1;
  EXPECT_FALSE(back.Any());
  back.Hold({ScreenMove::Close, keycode::kEscape, -1});
  back.Hold({ScreenMove::Close, 0, padbutton::kB});
  EXPECT_TRUE(back.HoldsKey(keycode::kEscape));
  EXPECT_FALSE(back.HoldsKey(keycode::kUp));
  EXPECT_TRUE(back.HoldsPad(padbutton::kB));
  for (int32_t frame = 0; frame < 3; ++frame) {
    const std::span<const uint8_t> seen = back.Keys(held);
    ASSERT_EQ(seen.size(), held.size());
    EXPECT_EQ(seen[keycode::kEscape], 0);
    EXPECT_EQ(seen[keycode::kUp], 1) << "a key nobody closed a screen with";
    EXPECT_EQ(back.PadButtons(0b11u), 0b01u);
  }
  // Let go, then pressed again: it counts.
  held[keycode::kEscape] = 0;
  back.Keys(held);
  EXPECT_EQ(back.PadButtons(0b01u), 0b01u);
  held[keycode::kEscape] = 1;
  EXPECT_EQ(back.Keys(held)[keycode::kEscape], 1);
  EXPECT_EQ(back.PadButtons(0b11u), 0b11u);
  EXPECT_FALSE(back.Any());
  // A key-up event lets go at once, before the next look at the keyboard.
  back.Hold({ScreenMove::Close, keycode::kEscape, padbutton::kBack});
  back.KeyUp(keycode::kEscape);
  back.PadUp(padbutton::kBack);
  EXPECT_FALSE(back.Any());
  // Codes beyond the keyboard's are no keys.
  back.Hold({ScreenMove::Close, 9999, 77});
  EXPECT_FALSE(back.Any());
}

// A screen that closes itself by what goes on meanwhile (a replay it waited for now plays) goes
// in that frame, with no press: the frame shows the game's picture, and the game has its frames
// again.
TEST(ScreenHost, AScreenThatClosesItselfInItsTickGoesWithoutAPress) {
  Sim sim;
  ASSERT_TRUE(sim.started);
  sim.Step();
  ShownPicture display;
  ScreenHost host(display);
  struct Waiting : MenuScreen {
    Waiting() : MenuScreen("REPLAYS") {}
    void Tick() override {
      if (++ticks == 3) Close();
    }
    int32_t ticks = 0;
  };
  host.Open(std::make_unique<Waiting>());
  const std::vector<ScreenEvent> none;
  host.Frame(sim.Session(), none);
  host.Frame(sim.Session(), none);
  EXPECT_TRUE(host.Active());
  EXPECT_NE(display.shown.px, sim.Session().Picture().px);
  host.Frame(sim.Session(), none);
  EXPECT_FALSE(host.Active());
  EXPECT_EQ(display.shown.px, sim.Session().Picture().px);
  EXPECT_TRUE(host.TakeClosingPresses().empty()) << "no press closed it";
}

}  // namespace
}  // namespace xelto
