// Text broken into lines between words: what a screen says under its list, the keys of the key
// table on a screen's line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xelto {

// `text` in lines of at most `cols` characters, broken between words (runs of blanks count as
// one); a word longer than a line goes on across lines, cut where each one ends.
std::vector<std::string> WrapText(std::string_view text, size_t cols);

}  // namespace xelto
