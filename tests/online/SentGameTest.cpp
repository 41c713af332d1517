// A sent game's result as the shell shows it: in the font's characters alone, lines of at most
// 40, the place as an ordinal, cut short with "..." where the reason is long.
#include <gtest/gtest.h>

#include "online/SentGame.h"

namespace xelto {
namespace {

bool FontOnly(const std::string& line) {
  for (const char c : line) {
    if (c < 32 || c > 95) return false;
  }
  return line.size() <= kFontLineWidth;
}

TEST(SentGame, OrdinalsAsPlayersSayThem) {
  const std::pair<int64_t, const char*> cases[] = {
      {1, "1ST"},     {2, "2ND"},     {3, "3RD"},     {4, "4TH"},      {10, "10TH"},
      {11, "11TH"},   {12, "12TH"},   {13, "13TH"},   {21, "21ST"},    {22, "22ND"},
      {101, "101ST"}, {111, "111TH"}, {112, "112TH"}, {1003, "1003RD"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(Ordinal(n), text);
}

TEST(SentGame, TheLinesOfEachOutcome) {
  SentGame placed;
  placed.outcome = SentGame::Outcome::kPlaced;
  placed.place = 3;
  placed.rank = 3;
  EXPECT_EQ(placed.Lines(), std::vector<std::string>{"PLACED 3RD ON RANK 3"});
  placed.day = "2026-12-18";
  placed.place = 1;
  EXPECT_EQ(placed.Lines(), std::vector<std::string>{"PLACED 1ST ON THE DAILY BOARD 2026-12-18"});

  SentGame refused;
  refused.outcome = SentGame::Outcome::kRefused;
  refused.reason =
      "seed: 4021 is neither the game's own seed 0 nor a daily seed this board gave out (only "
      "the first game after the program starts has seed 0)";
  const auto lines = refused.Lines(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "REFUSED: SEED: 4021 IS NEITHER THE");
  EXPECT_TRUE(lines[2].ends_with("...")) << lines[2];
  for (const std::string& l : lines) EXPECT_TRUE(FontOnly(l)) << l;

  SentGame kept;
  kept.reason = "cannot reach http://127.0.0.1:9: Connection";
  for (const std::string& l : kept.Lines(5)) EXPECT_TRUE(FontOnly(l)) << l;
  EXPECT_EQ(kept.Lines(5).front(), "KEPT TO SEND AT THE NEXT START: CANNOT");
}

TEST(SentGame, TextTheFontLacksAndLinesThatDoNotBreak) {
  EXPECT_EQ(FontText("name dana_k {é}\t~"), "NAME DANA_K ??? ?");
  const auto word = FontLines(std::string(100, 'a'), 2);
  ASSERT_EQ(word.size(), 2u);
  EXPECT_EQ(word[0], std::string(40, 'A'));
  EXPECT_EQ(word[1], std::string(37, 'A') + "...");
  EXPECT_TRUE(FontLines("", 3).empty());
  EXPECT_TRUE(FontLines("   ", 3).empty());
  EXPECT_EQ(FontLines("a b", 1), std::vector<std::string>{"A B"});
  EXPECT_TRUE(FontLines("anything", 0).empty());
}

// A board's rows in the theatre's list stay within the list's panel and the font, whatever the
// board sends within its bounds (a row over 36 cells runs off the panel's right edge).
TEST(SentGame, BoardRowsFitTheListWhateverTheValues) {
  struct Case {
    const char* player;
    int32_t score;
    int64_t place, frames;
    bool cleared;
    const char* row;
  };
  const Case cases[] = {
      {"dana", 103900, 1, 11435, true, "  1 DANA         103900  3:10 CLEAR"},
      {"a-very-long-name-of-24ch", 9'999'999, 100, 359'999, true,
       "100 A-VERY-LONG 9999999 99:59 CLEAR"},
      {"x", -5, 123'456, -1, false, "999 X                 0  0:00"},
      {"low_er.d", 0, 7, 59, false, "  7 LOW_ER.D          0  0:00"},
  };
  for (const Case& c : cases) {
    BoardEntry e;
    e.player = c.player;
    e.score = c.score;
    e.place = c.place;
    e.frames = c.frames;
    e.cleared = c.cleared;
    const std::string row = BoardRow(e);
    EXPECT_EQ(row, c.row);
    EXPECT_LE(row.size(), kBoardRowWidth) << row;
    EXPECT_TRUE(FontOnly(row)) << row;
  }
}

}  // namespace
}  // namespace xelto
