#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lib/TextLines.h"

namespace xelto {
namespace {

std::vector<std::string> All(std::string_view text) {
  std::vector<std::string> out;
  TextLines lines(text);
  for (std::string_view line; lines.Next(line);) out.emplace_back(line);
  return out;
}

// A '\r' is dropped only before the line's end; the last line needs no end; an empty text has
// no line, a lone end one empty line.
TEST(TextLines, SplitsAtLineEndsAndDropsTheCarriageReturnBeforeThem) {
  const struct {
    std::string_view text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\n\r", {"a\r", ""}},
      {"a\rb\n\n", {"a\rb", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(All(c.text), c.lines) << c.text;
}

TEST(TextLines, CountsLinesAndGoesBackToAMark) {
  TextLines lines("one\ntwo\nthree\n");
  std::string_view line;
  ASSERT_TRUE(lines.Next(line));
  const TextLines::Mark mark = lines.Here();
  ASSERT_TRUE(lines.Next(line) && lines.Next(line));
  EXPECT_EQ(line, "three");
  EXPECT_EQ(lines.Number(), 3u);
  EXPECT_FALSE(lines.Next(line));
  lines.Return(mark);
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, "two");
  EXPECT_EQ(lines.Number(), 2u);
}

}  // namespace
}  // namespace xelto
