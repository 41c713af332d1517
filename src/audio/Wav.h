// The header of a RIFF WAVE file, checked before the sound library is given the file: only the
// plain forms a sound editor writes (PCM of 8 or 16 bits, 32-bit float; mono or stereo), a data
// chunk that the file really holds, and a sound whose copy at the mixer's format stays small.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace xelto {

// The format the mixer converts every sound to (its rate, 16-bit stereo).
struct MixFormat {
  int32_t rate = 32000;
  int32_t channels = 2;
  int32_t bytesPerSample = 2;
};

// The mixer keeps a sound converted to its own format: at 32 kHz 16-bit stereo, 32 MB is over four
// minutes (our longest effect is under a second). An 8 kHz 8-bit mono file grows sixteen times.
inline constexpr int64_t kMaxMixedSoundBytes = int64_t{32} << 20;

struct WavInfo {
  int32_t format = 0;  // 1 PCM, 3 IEEE float
  int32_t channels = 0;
  int32_t rate = 0;
  int32_t bits = 0;
  size_t dataOffset = 0;
  size_t dataBytes = 0;
  int64_t mixedBytes = 0;  // the size of the mixer's copy
};

// The checked header, or nullopt with the reason in `why`.
std::optional<WavInfo> CheckWav(std::span<const uint8_t> bytes, const MixFormat& mix,
                                std::string* why);

}  // namespace xelto
