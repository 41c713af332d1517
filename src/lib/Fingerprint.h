// FNV-1a, 64 bits: the fingerprint of a file's bytes and the hash of the game's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

class Fnv {
 public:
  // The eight bytes of `v`, lowest first.
  void Add(int64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  }
  void Bytes(std::string_view s) {
    for (const unsigned char c : s) Byte(c);
  }
  uint64_t Value() const { return h_; }

 private:
  static constexpr uint64_t kOffset = 1469598103934665603ull;
  static constexpr uint64_t kPrime = 1099511628211ull;

  void Byte(uint8_t b) {
    h_ ^= b;
    h_ *= kPrime;
  }

  uint64_t h_ = kOffset;
};

uint64_t Fingerprint(std::string_view bytes);
// The fingerprint of a stage file's bytes; nullopt when it cannot be read.
std::optional<uint64_t> FileFingerprint(const std::string& path);

}  // namespace xelto
