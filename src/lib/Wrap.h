// 32-bit arithmetic that wraps in two's complement, as the game's integers always have, without
// the undefined behaviour of signed overflow in C++.
#pragma once

#include <cstdint>

namespace xelto {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapAbs(int32_t a) { return a < 0 ? WrapSub(0, a) : a; }
// Division truncating toward zero; the one overflowing case (INT32_MIN / -1) wraps.
constexpr int32_t WrapDiv(int32_t a, int32_t b) { return (b == -1) ? WrapSub(0, a) : a / b; }

}  // namespace xelto
