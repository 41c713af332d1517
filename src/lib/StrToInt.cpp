/*
 * Reads a signed decimal integer strictly, and words the complaint for a text so refused, working
 * out the reason from the text alone.
 */
#include "lib/StrToInt.h"

#include <climits>
#include <string>

namespace xelto {

std::optional<int32_t> ToInt32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign is refused here too.
  if (text.empty()) return std::nullopt;
  // Accumulated as a magnitude up to 2^31, which only the negative side may reach.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Tested after each digit, so the 64-bit product stays far from overflow however long the text
    // is.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string NotIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' は整数ではありません";
}

std::string NotWholeNumberWhy(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Digits alone mean that the range was the trouble: 2147483648 gets the message with the limits,
  // 12x the short one.
  const bool number =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (!number) return "is not a whole number";
  return "is not a whole number from " + std::to_string(INT32_MIN) + " to " +
         std::to_string(INT32_MAX);
}

}  // namespace xelto
