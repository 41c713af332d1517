// A text walked line by line: lines end at '\n', a '\r' before it is dropped, and the last line
// needs no end. The lines are counted, for messages that name one.
#pragma once

#include <cstddef>
#include <string_view>

namespace xelto {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  // The next line into `line`; false once the text is used up.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // The number of the line that Next gave last, from 1.
  size_t Number() const { return number_; }

  // Back to a place seen before (a second walk over the same lines).
  struct Mark {
    size_t pos, number;
  };
  Mark Here() const { return {pos_, number_}; }
  void Return(Mark m) {
    pos_ = m.pos;
    number_ = m.number;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0, number_ = 0;
};

}  // namespace xelto
