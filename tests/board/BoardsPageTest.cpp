// The page of the boards: every field escaped, and each entry's Watch link to the browser build.
#include <gtest/gtest.h>

#include "board/BoardsPage.h"

namespace xelto {
namespace {

// Checks the HTML of the boards by searching the text that RenderBoardsPage returns, after trying
// the small helpers alone: escaping for HTML, encoding for a query, and the printed length of a
// game. The page test renders one entry full of markup, then clears the Watch page's address and
// renders the same data again. Lengths count 60 frames to the second and drop the rest: 11435 / 60
// is 190 whole seconds, so 3:10, and 59 frames give 0:00.
TEST(BoardPage, TextIsEscapedForHtmlAndForAQuery) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
  EXPECT_EQ(UrlEncode("http://h:8080/v1/runs/abc/replay"), "http://h:8080/v1/runs/abc/replay");
  EXPECT_EQ(UrlEncode("a b&c=d?e#f\"<"), "a%20b%26c%3Dd%3Fe%23f%22%3C");
  EXPECT_EQ(GameLength(11435), "3:10");
  EXPECT_EQ(GameLength(59), "0:00");
}

TEST(BoardPage, EveryFieldIsEscapedAndEachEntryHasItsWatchLink) {
  BoardsPageData d;
  d.today = "2026-12-18";
  d.daily = {"2026-12-18", 7, 1234};
  d.rules = 1;
  d.stage = "33cbf6a81e503962";
  d.watchPage = "https://example.org/xelto/";
  d.replayBase = "https://board.example.org";
  PageBoard b;
  b.title = "Rank 3 <b>";
  Entry e;
  e.place = 1;
  e.id = "abcdefghijklmnop";
  e.player = "<script>alert(1)</script>";
  e.score = 103900;
  e.rank = 3;
  // Day 20805 from 1970 is 2026-12-18, and 11 hours more make the 11:00 looked for below.
  e.submittedMs = int64_t{20805} * 86'400'000 + 11 * 3'600'000;
  e.frames = 11435;
  e.cleared = true;
  b.entries = {e};
  // One entry is listed out of 12, which is what brings up the link to the rest.
  b.entriesInAll = 12;
  b.more = "/?rank=3";
  d.boards = {b};
  const std::string page = RenderBoardsPage(d);
  // The search covers the whole page, so a script or a bold tag of the page's own would fail here
  // too.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("<a class=\"watch\" href=\"https://example.org/xelto/?replay=https://"
                      "board.example.org/v1/runs/abcdefghijklmnop/replay\">Watch</a>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(">103900<"), std::string::npos);
  EXPECT_NE(page.find("2026-12-18 11:00"), std::string::npos);
  EXPECT_NE(page.find("3:10"), std::string::npos);
  EXPECT_NE(page.find("href=\"/?rank=3\">All 12 entries"), std::string::npos);
  // Without a browser build to send players to, an entry still has its replay to download.
  d.watchPage.clear();
  const std::string plain = RenderBoardsPage(d);
  EXPECT_EQ(plain.find("Watch"), std::string::npos);
  EXPECT_NE(plain.find("href=\"/v1/runs/abcdefghijklmnop/replay\" download"), std::string::npos);
}

}  // namespace
}  // namespace xelto
