// The conversion of settings values and stage fields to integers.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// An optionally signed decimal integer that fits in 32 bits, and nothing else.
std::optional<int32_t> ToInt32(std::string_view text);

// The message of a failed conversion: "'TEXT' は整数ではありません".
std::string NotIntegerMessage(std::string_view text);

// What is wrong with `text` that ToInt32 refused, in English: "is not a whole number", or for
// digits that do not fit, "is not a whole number from -2147483648 to 2147483647".
std::string NotWholeNumberWhy(std::string_view text);

// The whole of `text` as a number of type T in `base`: no sign for an unsigned T, no blanks, no
// leading "+" or "0x"; false when it is anything else or does not fit.
template <typename T>
bool ParseWhole(std::string_view text, T& out, int base = 10) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace xelto
