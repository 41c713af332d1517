// Little-endian numbers in a file's bytes (bitmaps, sounds). Every caller has checked that the
// bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace xelto {

inline uint32_t Le16(std::span<const uint8_t> b, size_t at) {
  return b[at] | (uint32_t{b[at + 1]} << 8);
}
inline uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

}  // namespace xelto
