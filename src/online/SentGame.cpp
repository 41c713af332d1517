/*
 * Turns results and board entries into text the game's font can draw. SentGame::Lines composes a
 * sentence and passes it to FontLines, which converts it with FontText before breaking it, so
 * widths are counted in drawn characters. BoardRow builds one fixed-column row and converts only
 * the player's name.
 */
#include "online/SentGame.h"

#include <algorithm>
#include <cstdio>

namespace xelto {

std::string Ordinal(int64_t n) {
  const int64_t tens = n % 100;
  const char* suffix = "TH";
  // 11 to 13 keep TH: 112 leaves 12 and gives 112TH, while 121 leaves 21 and gives 121ST.
  if (tens < 11 || tens > 13) {
    switch (n % 10) {
      case 1: suffix = "ST"; break;
      case 2: suffix = "ND"; break;
      case 3: suffix = "RD"; break;
      default: break;
    }
  }
  return std::to_string(n) + suffix;
}

std::string FontText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // One '?' for a character of several bytes: its continuation bytes are left out.
    if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) continue;
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 32 && c <= 95) {
      out += c;
    } else if (c == '\n' || c == '\t') {
      out += ' ';
    } else {
      out += '?';
    }
  }
  return out;
}

std::vector<std::string> FontLines(std::string_view text, size_t most, size_t width) {
  std::vector<std::string> lines;
  // A width of at least 4 leaves room for one character before the "..." and keeps width - 3 from
  // wrapping round.
  if (most == 0 || width < 4) return lines;
  const std::string all = FontText(text);
  size_t at = 0;
  while (at < all.size()) {
    while (at < all.size() && all[at] == ' ') ++at;
    if (at >= all.size()) break;
    size_t end = at + width;
    if (end >= all.size()) {
      end = all.size();
    } else {
      // Broken at the last space that fits, or in the middle of a word longer than the line.
      const size_t space = all.rfind(' ', end);
      // The search includes position `end`, so a word that fills the line exactly still fits. At
      // width 10, "HELLO WORLD AGAIN" breaks into HELLO, WORLD and AGAIN; with `most` at 2 the
      // second line becomes "WORLD...".
      if (space != std::string::npos && space > at) end = space;
    }
    std::string line = all.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    at = end;
    // Only text other than spaces counts as more to come, so trailing blanks bring no "...".
    if (lines.size() + 1 == most && at < all.size() &&
        all.find_first_not_of(' ', at) != std::string::npos) {
      if (line.size() > width - 3) line.resize(width - 3);
      line += "...";
      lines.push_back(std::move(line));
      break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> SentGame::Lines(size_t most) const {
  switch (outcome) {
    case Outcome::kPlaced:
      return FontLines(
          "PLACED " + Ordinal(place) +
              (day.empty() ? " ON RANK " + std::to_string(rank) : " ON THE DAILY BOARD " + day),
          most);
    case Outcome::kRefused: return FontLines("REFUSED: " + reason, most);
    case Outcome::kKept: return FontLines("KEPT TO SEND AT THE NEXT START: " + reason, most);
  }
  return {};
}

std::string BoardRow(const BoardEntry& e) {
  // The board's bounds: places and scores within 7 digits, a length within 99:59.
  const long long place = std::clamp<int64_t>(e.place, 0, 999);
  const long long score = std::clamp<int32_t>(e.score, 0, 9'999'999);
  // Frames run at 60 a second: 11400 frames are 190 seconds, shown as 3:10.
  const long long s = std::clamp<int64_t>(e.frames, 0, 99 * 3600 + 59 * 60) / 60;
  char row[64];
  // The clamps keep each number within its column, so the longest row is 35 characters, and
  // FontText never lengthens the name.
  std::snprintf(row, sizeof row, "%3lld %-11s %7lld %2lld:%02lld%s", place,
                FontText(e.player.substr(0, 11)).c_str(), score, s / 60, s % 60,
                e.cleared ? " CLEAR" : "");
  return row;
}

}  // namespace xelto
