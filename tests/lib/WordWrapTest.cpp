#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/WordWrap.h"

namespace xelto {
namespace {

// Between words, blanks as one; a word longer than a line goes on across lines.
TEST(WrapText, BreaksBetweenWordsAndCutsOnlyAWordLongerThanALine) {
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
}

}  // namespace
}  // namespace xelto
