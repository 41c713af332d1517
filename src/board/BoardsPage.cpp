/*
 * Builds the HTML of the score board as one string, from data the caller has already fetched.
 * RenderBoardsPage writes the head, a note, a table for each board that has entries, and the
 * links, with Row adding one line per entry. Text from the data goes through HtmlEscape, and a
 * replay address placed inside another address goes through UrlEncode first. Numbers go in
 * directly, since their text holds nothing that needs escaping.
 */
#include "board/BoardsPage.h"

#include <cstdio>

namespace xelto {

namespace {

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Xelto score board</title>
<style>
body { background: #101018; color: #e8e8f0; font: 15px/1.4 system-ui, sans-serif; margin: 0 auto;
       max-width: 56em; padding: 1em; }
h1 { font-size: 1.6em; margin: 0.2em 0; }
h2 { font-size: 1.15em; margin: 1.4em 0 0.3em; color: #ffd75e; }
p.note { color: #a8a8b8; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.2em 0.6em; text-align: left; border-bottom: 1px solid #2a2a3a; }
th.n, td.n { text-align: right; font-variant-numeric: tabular-nums; }
a { color: #7cc4ff; }
a.watch { font-weight: bold; }
nav a { margin-right: 1em; }
</style>
</head>
<body>
<h1>Xelto score board</h1>
)";

void Row(std::string& s, const Entry& e, const BoardsPageData& d) {
  const std::string replay = "/v1/runs/" + e.id + "/replay";
  s += "<tr><td class=\"n\">" + std::to_string(e.place) + "</td><td>" + HtmlEscape(e.player) +
       "</td><td class=\"n\">" + std::to_string(e.score) + "</td>";
  // Characters 0 to 9 are used as the date and 11 to 15 as hours and minutes, with the separator
  // between them skipped. The text must have at least 11 characters, or substr throws.
  const std::string date = TimeOf(e.submittedMs);
  s += "<td>" + HtmlEscape(date.substr(0, 10) + " " + date.substr(11, 5)) +
       "</td><td class=\"n\">" + HtmlEscape(GameLength(e.frames)) + "</td><td>" +
       (e.cleared ? "clear" : "") + "</td><td>";
  if (!d.watchPage.empty()) {
    // Encoded twice, for two readers: UrlEncode keeps an `&` or `#` in the replay's address from
    // ending the query value, then HtmlEscape makes the whole link fit its attribute.
    const std::string watch = d.watchPage + "?replay=" + UrlEncode(d.replayBase + replay);
    s += "<a class=\"watch\" href=\"" + HtmlEscape(watch) + "\">Watch</a> ";
  }
  s += "<a href=\"" + HtmlEscape(replay) + "\" download=\"" + HtmlEscape(e.id) + ".xrp\">.xrp</a>";
  s += "</td></tr>\n";
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each source character is handled once, so the `&` of an entity just written is not escaped
  // again: `R&D` becomes `R&amp;D`. Quotes are covered because the result is also used inside
  // attributes.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // char may be signed, and a byte above 127 would then give a negative index into kHex. UTF-8
    // text is encoded byte by byte.
    const auto u = static_cast<unsigned char>(c);
    // `/` and `:` may stand unencoded in a query, so addresses stay readable. For `&`, 0x26, the
    // digits 2 and 6 give `%26`.
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_' || u == '.' || u == '~' || u == '/' || u == ':') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string GameLength(int64_t frames) {
  // Whole seconds only: 7400 frames are 123 seconds, shown as 2:03, and the 20 frames left over
  // are dropped. Minutes do not roll into hours, so 219,600 frames read 61:00.
  const int64_t seconds = frames / 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return buf;
}

std::string RenderBoardsPage(const BoardsPageData& d) {
  std::string s(kHead);
  s += "<p class=\"note\">Every entry was played again by this server from its replay's inputs: "
       "it proves the game is one the rules allow and that those inputs reach that score, not "
       "that a person played it. Today (UTC) is " +
       HtmlEscape(d.today) + "; the daily game is rank " + std::to_string(d.daily.rank) +
       ". Rules " + std::to_string(d.rules) + ", stage " + HtmlEscape(d.stage) + ".</p>\n";
  // Said when there are no boards at all; a board that is present but empty gets its own note
  // under its title.
  if (d.boards.empty()) s += "<p>No entries yet.</p>\n";
  for (const PageBoard& b : d.boards) {
    s += "<h2>" + HtmlEscape(b.title) + "</h2>\n";
    if (b.entries.empty()) {
      s += "<p class=\"note\">No entries yet.</p>\n";
      continue;
    }
    s += "<table>\n<tr><th class=\"n\">#</th><th>Player</th><th class=\"n\">Score</th>"
         "<th>Date (UTC)</th><th class=\"n\">Length</th><th></th><th></th></tr>\n";
    for (const Entry& e : b.entries) Row(s, e, d);
    s += "</table>\n";
    // Linked only when entries are left out: 10 shown of 40 gives `All 40 entries`, 40 of 40 gives
    // no link. A board without an address of its own gets none either.
    if (!b.more.empty() && b.entriesInAll > static_cast<int64_t>(b.entries.size())) {
      s += "<p><a href=\"" + HtmlEscape(b.more) + "\">All " + std::to_string(b.entriesInAll) +
           " entries</a></p>\n";
    }
  }
  // Paging belongs to one board's own page. An empty address drops its link, while the way back to
  // all boards is kept.
  if (d.single) {
    s += "<nav>";
    if (!d.previous.empty()) s += "<a href=\"" + HtmlEscape(d.previous) + "\">Better</a>";
    if (!d.next.empty()) s += "<a href=\"" + HtmlEscape(d.next) + "\">Further down</a>";
    s += "<a href=\"/\">All boards</a></nav>\n";
  }
  s += "<p class=\"note\">The board's data: <a href=\"/v1/boards\">/v1/boards</a>, "
       "<a href=\"/v1/daily\">/v1/daily</a>.</p>\n</body>\n</html>\n";
  return s;
}

}  // namespace xelto
