// The conversion of settings values and stage fields to integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// An optionally signed decimal integer that fits in 32 bits, and nothing else.
std::optional<int32_t> GmStrToInt(std::string_view text);

// The message of a failed conversion: "'TEXT' は整数ではありません".
std::string GmNotIntegerMessage(std::string_view text);

}  // namespace xelto
