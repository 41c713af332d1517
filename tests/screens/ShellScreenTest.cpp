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

// The colour at the top left pixel of column `col` of the menu's `shown`-th row.
uint16_t RowColour(const MenuScreen& menu, const BackBuffer& b, int32_t col, int32_t shown) {
  return b.At(col * 8, menu.ItemY(shown));
}

// The colour at the top left pixel of the cell at column `col`, row `row` of the grid.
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
  // Items from pixel row 56, labels from column 5: the one under the cursor (the second) in the
  // accent ink, with the cursor beside it.
  EXPECT_EQ(menu.ItemY(0), 56);
  EXPECT_EQ(RowColour(menu, back, 5, 0), plain);
  EXPECT_EQ(RowColour(menu, back, 5, 1), accent);
  EXPECT_EQ(RowColour(menu, back, 3, 1), accent);
  EXPECT_EQ(RowColour(menu, back, 3, 0), 0);
  EXPECT_EQ(RowColour(menu, back, 5, 2), plain);
  EXPECT_EQ(RowColour(menu, back, 5, 3), 0);  // no fourth item
  // Two pixels between the rows of a short list: nothing drawn in the 8th and 9th pixel rows of
  // a row (the glyphs' 8 rows end before), so no row's glyphs touch the next one's.
  EXPECT_EQ(menu.Pitch(), 10);
  for (int32_t x = 40; x < 120; ++x) {
    EXPECT_EQ(back.At(x, menu.ItemY(0) + 8), 0) << x;
    EXPECT_EQ(back.At(x, menu.ItemY(0) + 9), 0) << x;
  }
}

TEST(MenuScreen, ALongListScrollsToTheCursor) {
  const Surface font = SolidFont();
  Counted counted;
  MenuScreen menu = MenuOf(MenuScreen::kShownRows + 5, counted, false);
  for (int32_t i = 0; i < MenuScreen::kShownRows + 2; ++i) menu.Handle(Move(ScreenMove::Down));
  BackBuffer back;
  ScreenCanvas canvas(back, font);
  menu.Draw(canvas);
  const int32_t lastRow = MenuScreen::kShownRows - 1;
  EXPECT_EQ(RowColour(menu, back, 5, lastRow), canvas.Colour(Ink::Accent));
  EXPECT_EQ(RowColour(menu, back, 5, lastRow - 1), canvas.Colour(Ink::Plain));
  // A list that scrolls keeps one pixel between its rows, and the scroll marks above and below
  // the list stay clear of the line below it (row 24).
  EXPECT_EQ(menu.Pitch(), 9);
  EXPECT_EQ(back.At(40, menu.ItemY(0) + 8), 0);
  EXPECT_LE(menu.ItemY(MenuScreen::kShownRows) + 8, 24 * 8);
  // Round to the first item: the list is back at its top.
  for (int32_t i = 0; i < 3; ++i) menu.Handle(Move(ScreenMove::Down));
  EXPECT_EQ(menu.Cursor(), 0);
  back.Fill(0);
  menu.Draw(canvas);
  EXPECT_EQ(RowColour(menu, back, 5, 0), canvas.Colour(Ink::Accent));
}

// Pages turn both ways and stop at the ends; a choice turns on and closes the last; a close
// closes from any page.
TEST(PageScreen, TurnsItsPagesAndClosesFromTheLast) {
  PageScreen page("CONTROLS", std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"C"}});
  const struct {
    ScreenMove move;
    int32_t page;
  } moves[] = {{ScreenMove::Left, 0},  {ScreenMove::Right, 1}, {ScreenMove::Down, 2},
               {ScreenMove::Right, 2}, {ScreenMove::Up, 1},    {ScreenMove::Choose, 2}};
  for (const auto& m : moves) {
    page.Handle(Move(m.move));
    EXPECT_EQ(page.Page(), m.page);
    EXPECT_FALSE(page.Closed());
  }
  page.Handle(Move(ScreenMove::Choose));
  EXPECT_TRUE(page.Closed());
  PageScreen other("CONTROLS", std::vector<std::vector<std::string>>{{"A"}, {"B"}});
  other.Handle(Move(ScreenMove::Close));
  EXPECT_TRUE(other.Closed());
  // Its lines with pixels between them: the second line's top is not the first's bottom.
  const Surface font = SolidFont();
  BackBuffer back;
  ScreenCanvas canvas(back, font);
  PageScreen("T", std::vector<std::string>{"XXXX", "XXXX"}).Draw(canvas);
  const uint16_t plain = canvas.Colour(Ink::Plain);
  EXPECT_EQ(back.At(32, 48), plain);
  EXPECT_EQ(back.At(32, 56), 0);
  EXPECT_EQ(back.At(32, 58), plain);
}

TEST(MenuScreen, WhatIsSaidIsWrappedBetweenWordsOverTwoRows) {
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
