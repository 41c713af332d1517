/*
 * Gathers words in one pending line, which moves to the result when the next word does not fit.
 */
#include "lib/WordWrap.h"

#include <algorithm>
#include <utility>

namespace xelto {

std::vector<std::string> WrapText(std::string_view text, size_t cols) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      // One column goes to the joining blank, and min keeps the unsigned difference from wrapping:
      // with cols 10 and a line of 6, room is 3.
      const size_t room = line.empty() ? cols : cols - std::min(cols, line.size() + 1);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        break;
      }
      // A word longer than a whole line is cut where the line ends.
      if (line.empty()) {
        line = word.substr(0, cols);
        word.remove_prefix(cols);
      }
      lines.push_back(std::move(line));
      // A moved-from string has no promised content, and what is left of the word needs an empty
      // line.
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace xelto
