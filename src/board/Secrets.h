// The board's secrets and the hashes made of them (libsodium: its random numbers and BLAKE2b):
// the players' tokens, the runs' ids, the server's key for the daily seeds and the addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xelto {

// False when the library cannot start (no source of randomness): the board does not run then.
bool SecretsReady();
// `bytes` random bytes as lowercase hex digits.
std::string RandomHex(size_t bytes);
// A run's id: 16 characters of [a-z2-7], 80 random bits.
std::string RandomRunId();
bool IsRunId(std::string_view id);
// A token issued to a player: 32 random bytes in hex. Only its hash is kept.
std::string NewToken();
// BLAKE2b of `text` (keyed when `key` is not empty), `bytes` long, in hex.
std::string HashHex(std::string_view text, std::string_view key = {}, size_t bytes = 32);
// The same, as a number: the first eight bytes.
uint64_t HashNumber(std::string_view text, std::string_view key);

}  // namespace xelto
