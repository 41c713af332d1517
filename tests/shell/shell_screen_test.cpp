// The shell's screens: a menu's cursor, values and choices, and what it draws over the frozen
// picture (dimmed behind a panel, the item under the cursor in the accent ink, a long list
// scrolled to the cursor).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/ShellScreen.h"

namespace xelto {
namespace {

ScreenEvent Move(ScreenMove m) { return ScreenEvent{m, 0, -1}; }

// A font of solid glyphs, each ink a colour of its own: a cell's pixels say which ink drew it.
Surface SolidFont() {
  Surface font(256, 48);
  const uint16_t inks[3] = {Rgb565(200, 200, 200), Rgb565(255, 0, 0), Rgb565(0, 255, 255)};
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 256; ++x) font.Set(x, y, inks[y / 16]);
  }
  return font;
}

// The colour of the top left pixel of a text cell.
uint16_t CellColour(const BackBuffer& b, int32_t col, int32_t row) {
  return b.At(col * 8, row * 8);
}

struct Counted {
  std::vector<int32_t> steps;
  int32_t chosen = 0;
};

MenuScreen MenuOf(int32_t items, Counted& counted, bool withChoose) {
  MenuScreen menu("TEST");
  for (int32_t i = 0; i < items; ++i) {
    MenuScreen::Item item{"ITEM " + std::to_string(i), [] { return std::string("ON"); },
                          [&counted](int32_t s) { counted.steps.push_back(s); }, nullptr};
    if (withChoose) item.choose = [&counted] { ++counted.chosen; };
    menu.Add(std::move(item));
  }
  return menu;
}

TEST(MenuScreen, CursorGoesRoundAndValuesStepBothWays) {
  Counted counted;
  MenuScreen menu = MenuOf(3, counted, false);
  const struct {
    ScreenMove move;
    int32_t cursor;
  } moves[] = {{ScreenMove::Up, 2},    {ScreenMove::Up, 1},    {ScreenMove::Down, 2},
               {ScreenMove::Down, 0},  {ScreenMove::None, 0},  {ScreenMove::Left, 0},
               {ScreenMove::Right, 0}, {ScreenMove::Choose, 0}};
  for (const auto& m : moves) {
    menu.Handle(Move(m.move));
    EXPECT_EQ(menu.Cursor(), m.cursor);
  }
  // Without a choice of its own, a choice steps the value on.
  EXPECT_EQ(counted.steps, (std::vector<int32_t>{-1, 1, 1}));
  EXPECT_FALSE(menu.Closed());
  menu.Handle(Move(ScreenMove::Close));
  EXPECT_TRUE(menu.Closed());
}

TEST(MenuScreen, AChoiceChoosesAndAMoveClearsTheLine) {
  Counted counted;
  MenuScreen menu = MenuOf(2, counted, true);
  menu.Handle(Move(ScreenMove::Choose));
  EXPECT_EQ(counted.chosen, 1);
  EXPECT_TRUE(counted.steps.empty());
  menu.Say("REFUSED");
  menu.Handle(Move(ScreenMove::Right));
  EXPECT_EQ(menu.Said(), "REFUSED");
  menu.Handle(Move(ScreenMove::Down));
  EXPECT_EQ(menu.Said(), "");
  // An empty menu only closes.
  MenuScreen empty("EMPTY");
  empty.Handle(Move(ScreenMove::Down));
  empty.Handle(Move(ScreenMove::Choose));
  EXPECT_FALSE(empty.Closed());
  empty.Handle(Move(ScreenMove::Close));
  EXPECT_TRUE(empty.Closed());
}

TEST(MenuScreen, DrawsOverTheDimmedPictureWithTheCursorInTheAccentInk) {
  const Surface font = SolidFont();
  BackBuffer back;
  for (size_t i = 0; i < back.px.size(); ++i) back.px[i] = static_cast<uint16_t>(i * 7919);
  const BackBuffer frozen = back;
  Counted counted;
  MenuScreen menu = MenuOf(3, counted, false);
  menu.Handle(Move(ScreenMove::Down));
  ScreenCanvas canvas(back, font);
  menu.Draw(canvas);
  // Outside the panel (cells 2..37 x 2..27) the game shows through at half its brightness.
  for (const auto& [x, y] : {std::pair{0, 0}, {319, 239}, {8, 120}, {310, 5}}) {
    EXPECT_EQ(back.At(x, y), (frozen.At(x, y) >> 1) & 0x7BEF) << x << "," << y;
  }
  const uint16_t plain = canvas.Colour(Ink::Plain), accent = canvas.Colour(Ink::Accent);
  EXPECT_NE(plain, accent);
  // Items from row 7, labels from column 5: the one under the cursor (row 8) in the accent ink,
  // with the cursor beside it.
  EXPECT_EQ(CellColour(back, 5, 7), plain);
  EXPECT_EQ(CellColour(back, 5, 8), accent);
  EXPECT_EQ(CellColour(back, 3, 8), accent);
  EXPECT_EQ(CellColour(back, 3, 7), 0);
  EXPECT_EQ(CellColour(back, 5, 9), plain);
  EXPECT_EQ(CellColour(back, 5, 10), 0);  // no fourth item
}

TEST(MenuScreen, ALongListScrollsToTheCursor) {
  const Surface font = SolidFont();
  Counted counted;
  MenuScreen menu = MenuOf(MenuScreen::kShownRows + 5, counted, false);
  for (int32_t i = 0; i < MenuScreen::kShownRows + 2; ++i) menu.Handle(Move(ScreenMove::Down));
  BackBuffer back;
  ScreenCanvas canvas(back, font);
  menu.Draw(canvas);
  const int32_t lastRow = 7 + MenuScreen::kShownRows - 1;
  EXPECT_EQ(CellColour(back, 5, lastRow), canvas.Colour(Ink::Accent));
  EXPECT_EQ(CellColour(back, 5, lastRow - 1), canvas.Colour(Ink::Plain));
  // Round to the first item: the list is back at its top.
  for (int32_t i = 0; i < 3; ++i) menu.Handle(Move(ScreenMove::Down));
  EXPECT_EQ(menu.Cursor(), 0);
  back.Fill(0);
  menu.Draw(canvas);
  EXPECT_EQ(CellColour(back, 5, 7), canvas.Colour(Ink::Accent));
}

TEST(MenuScreen, WhatIsSaidIsWrappedBetweenWordsOverTwoRows) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"REPLAY OUT OF SYNC AT FRAME 9300", {"REPLAY OUT OF SYNC AT FRAME 9300"}},
      {"THE STAGE FILE DIFFERS FROM THE ONE THIS REPLAY WAS RECORDED WITH",
       {"THE STAGE FILE DIFFERS FROM THE", "ONE THIS REPLAY WAS RECORDED WITH"}},
      {"  TWO   BLANKS  ", {"TWO BLANKS"}},
      {"A 20261218-114311-103900-PRACTICE-LONG.XRP",
       {"A", "20261218-114311-103900-PRACTICE-LO", "NG.XRP"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, 34), c.lines) << c.text;

  const Surface font = SolidFont();
  BackBuffer back;
  ScreenCanvas canvas(back, font);
  Counted counted;
  MenuScreen menu = MenuOf(1, counted, false);
  // Rows 24 and 25 hold it whole; the row between it and the help line stays clear.
  menu.Say("THE STAGE FILE DIFFERS FROM THE ONE THIS REPLAY WAS RECORDED WITH");
  menu.Draw(canvas);
  const uint16_t alarm = canvas.Colour(Ink::Alarm);
  // Centred on the grid: 31 characters from column 4, then 33 from column 3 (inside the frame).
  EXPECT_EQ(CellColour(back, 4, 24), alarm);
  EXPECT_EQ(CellColour(back, 3, 24), 0);
  EXPECT_EQ(CellColour(back, 3, 25), alarm);
  EXPECT_EQ(CellColour(back, 35, 25), alarm);
  EXPECT_EQ(CellColour(back, 36, 25), 0);
  EXPECT_EQ(back.At(160, 23 * 8), 0);
}

TEST(ScreenMoves, TheFixedKeysAndPadButtons) {
  EXPECT_EQ(ScreenMoveOfKey(keycode::kUp), ScreenMove::Up);
  EXPECT_EQ(ScreenMoveOfKey(keycode::kEnter), ScreenMove::Choose);
  EXPECT_EQ(ScreenMoveOfKey(keycode::kZ), ScreenMove::Choose);
  EXPECT_EQ(ScreenMoveOfKey(keycode::kEscape), ScreenMove::Close);
  EXPECT_EQ(ScreenMoveOfKey(keycode::kA), ScreenMove::None);
  EXPECT_EQ(ScreenMoveOfPad(padbutton::kDown), ScreenMove::Down);
  EXPECT_EQ(ScreenMoveOfPad(padbutton::kA), ScreenMove::Choose);
  EXPECT_EQ(ScreenMoveOfPad(padbutton::kBack), ScreenMove::Close);
  EXPECT_EQ(ScreenMoveOfPad(padbutton::kStart), ScreenMove::None);
}

}  // namespace
}  // namespace xelto
