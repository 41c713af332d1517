/*
 * Makes random ids and tokens and computes keyed hashes, all on libsodium. SecretsReady has to
 * succeed before the rest is used, as libsodium requires its initialisation first. HashNumber cuts
 * HashHex's digest down to the 64 bits that the daily game is drawn from.
 */
#include "board/Secrets.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <vector>

namespace xelto {

namespace {

constexpr std::string_view kIdLetters = "abcdefghijklmnopqrstuvwxyz234567";
constexpr size_t kIdLength = 16;

std::string Hex(const unsigned char* bytes, size_t n) {
  // sodium_bin2hex also writes a terminating null, so there is one character more, dropped again
  // below.
  std::string out(2 * n + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

}  // namespace

// sodium_init returns 1 when it has run before, so repeated calls succeed too.
bool SecretsReady() { return sodium_init() >= 0; }

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  return Hex(b.data(), b.size());
}

std::string RandomRunId() {
  // 16 letters of 5 bits each: 10 random bytes, taken 5 bits at a time.
  std::array<unsigned char, 10> b{};
  randombytes_buf(b.data(), b.size());
  std::string id;
  uint32_t bits = 0, have = 0;
  for (const unsigned char c : b) {
    bits = (bits << 8) | c;
    have += 8;
    while (have >= 5) {
      have -= 5;
      // A first byte of 255 leaves have at 3 and yields 255 >> 3 = 31, the letter 7; the 3 low
      // bits go into the next letter. The 80 bits make 16 letters with none left over.
      id += kIdLetters[(bits >> have) & 31];
    }
  }
  return id;
}

bool IsRunId(std::string_view id) {
  return id.size() == kIdLength && std::all_of(id.begin(), id.end(), [](char c) {
           return kIdLetters.find(c) != std::string_view::npos;
         });
}

std::string NewToken() { return RandomHex(32); }

std::string HashHex(std::string_view text, std::string_view key, size_t bytes) {
  std::vector<unsigned char> out(
      std::clamp<size_t>(bytes, crypto_generichash_BYTES_MIN, crypto_generichash_BYTES_MAX));
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  // A key longer than the function takes is hashed to one it takes.
  std::string shortKey;
  size_t keyBytes = key.size();
  if (keyBytes > crypto_generichash_KEYBYTES_MAX) {
    shortKey = HashHex(key);
    k = reinterpret_cast<const unsigned char*>(shortKey.data());
    keyBytes = crypto_generichash_KEYBYTES_MAX;
  }
  // An empty key is passed as null, which gives the plain, unkeyed hash.
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), keyBytes ? k : nullptr, keyBytes);
  return Hex(out.data(), out.size());
}

uint64_t HashNumber(std::string_view text, std::string_view key) {
  const std::string h = HashHex(text, key, 16);
  // Sixteen hex digits are exactly 64 bits, so stoull cannot overflow.
  return std::stoull(h.substr(0, 16), nullptr, 16);
}

}  // namespace xelto
