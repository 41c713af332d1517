// The page of the boards at /: the top entries of each rank and of the daily game, each with the
// player, score, date, length and a Watch link that opens the browser build with ?replay=URL.
// Plain HTML made on the server, every field escaped, no script of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/Daily.h"
#include "board/Store.h"

namespace xelto {

struct PageBoard {
  std::string title;  // "Rank 3", "Daily 2026-12-18 (rank 7)"
  std::string more;   // the address of this board's own page ("" none)
  std::vector<Entry> entries;
  int64_t entriesInAll = 0;
};

struct BoardsPageData {
  std::string today;
  DailyGame daily;
  std::vector<PageBoard> boards;  // the daily game's first
  std::string watchPage;          // the browser build's address; "" when none is known
  std::string replayBase;         // put before /v1/runs/ID/replay for the page that fetches it
  std::string stage;              // the stage's fingerprint
  int32_t rules = 0;
  bool single = false;         // one board's own page
  std::string previous, next;  // its paging ("" none)
};

std::string RenderBoardsPage(const BoardsPageData& d);

// Text as HTML text or an attribute's value.
std::string HtmlEscape(std::string_view text);
// Text as one component of a URL's query.
std::string UrlEncode(std::string_view text);
// "2:03" for a game's frames at 60 a second.
std::string GameLength(int64_t frames);

}  // namespace xelto
