// A replay as it travels and as it is kept: zstd both ways, the decoding bounded, and what its
// header claims read without trusting any of it (the re-play decides).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/Zstd.h"

namespace xelto {

// Encodes for keeping: a stage clear of 76 KB becomes about 2 KB. (ZstdDecode is files/Zstd's.)
std::string ZstdEncode(std::string_view in);

// 16 lowercase hex digits, as a replay writes a fingerprint or a hash.
std::string Hex16(uint64_t v);

// What a replay's header says, read up to its input line.
struct ReplayClaims {
  int32_t version = 0;
  int32_t rules = 1;  // a file without a rules line was made by the first rules
  std::string stage;  // as written
  int32_t rank = 0;
  uint32_t seed = 0;
  int64_t frames = 0;
  std::string final;           // as written
  std::string score, cleared;  // as written
  bool practice = false;
  // The game it claims to be (rules, stage, rank, seed and final hash) and what it claims the
  // game reached: a second copy of a game names the same, a copy with an edited claim does not.
  std::string Key() const;
};

// False with the reason when the text does not begin as a replay does, or lacks the frames
// line (what the address is charged).
bool ReadClaims(std::string_view text, ReplayClaims& out, std::string* error);

}  // namespace xelto
