/*
 * Walks the chunks of a WAVE file held in memory and decides whether its sound may go on to the
 * mixer. The format chunk must come before the data chunk, because the size of a frame is needed
 * to work out how large the converted sound will be. The walk ends at the data chunk, and whatever
 * follows it is not looked at. Each refusal goes through one helper, which fills in the reason if
 * the caller wants it.
 */
#include "audio/Wav.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "lib/Bytes.h"

namespace xelto {

namespace {

constexpr int32_t kPcm = 1;
constexpr int32_t kFloat = 3;
constexpr int32_t kExtensible = 0xFFFE;
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 192000;

// Does no bounds check: the caller must know that four bytes exist at `at`.
bool Is(std::span<const uint8_t> b, size_t at, const char* id) {
  return std::memcmp(&b[at], id, 4) == 0;
}

std::optional<WavInfo> Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<WavInfo> CheckWav(std::span<const uint8_t> b, const MixFormat& mix,
                                std::string* why) {
  if (b.size() < 12 || !Is(b, 0, "RIFF") || !Is(b, 8, "WAVE"))
    return Refuse(why, "not a RIFF WAVE file");
  WavInfo info;
  bool haveFormat = false;
  // The chunks, each an id, a size and its bytes (padded to an even length), up to "data".
  for (size_t at = 12;;) {
    // `at` never passes the end of the file here, so the subtraction cannot wrap; eight bytes are
    // the id and the size.
    if (b.size() - at < 8) return Refuse(why, haveFormat ? "no data chunk" : "no format chunk");
    const uint32_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    const size_t left = b.size() - body;
    if (Is(b, at, "data")) {
      if (!haveFormat) return Refuse(why, "the data chunk comes before the format chunk");
      if (size > left) {
        return Refuse(why, "the data chunk claims " + std::to_string(size) +
                               " bytes, the file holds " + std::to_string(left));
      }
      info.dataOffset = body;
      info.dataBytes = size;
      break;
    }
    if (size > left) return Refuse(why, "a chunk runs past the end of the file");
    if (Is(b, at, "fmt ") && !haveFormat) {
      if (size < 16) return Refuse(why, "format chunk too short");
      info.format = static_cast<int32_t>(Le16(b, body));
      info.channels = static_cast<int32_t>(Le16(b, body + 2));
      // Capped before the cast, so a huge rate stays positive and is refused by the range check
      // below.
      info.rate = static_cast<int32_t>(std::min<uint32_t>(Le32(b, body + 4), INT32_MAX));
      const uint32_t blockAlign = Le16(b, body + 12);
      info.bits = static_cast<int32_t>(Le16(b, body + 14));
      // The sub-format is read only when the chunk is long enough to hold it; a shorter one keeps
      // the extensible code and is refused as unknown.
      if (info.format == kExtensible && size >= 40) {
        info.format = static_cast<int32_t>(Le16(b, body + 24));  // the sub-format's first two bytes
      }
      const bool known = (info.format == kPcm && (info.bits == 8 || info.bits == 16)) ||
                         (info.format == kFloat && info.bits == 32);
      if (!known) {
        return Refuse(why, "format " + std::to_string(info.format) + " at " +
                               std::to_string(info.bits) +
                               " bits (PCM of 8 or 16 bits or 32-bit float only)");
      }
      if (info.channels < 1 || info.channels > 2) {
        return Refuse(why, std::to_string(info.channels) + " channels (mono or stereo only)");
      }
      if (info.rate < kMinRate || info.rate > kMaxRate) {
        return Refuse(why, "a rate of " + std::to_string(info.rate) + " Hz (" +
                               std::to_string(kMinRate) + ".." + std::to_string(kMaxRate) +
                               " only)");
      }
      if (blockAlign != static_cast<uint32_t>(info.channels * info.bits / 8)) {
        return Refuse(why, "a block of " + std::to_string(blockAlign) + " bytes for " +
                               std::to_string(info.channels) + " channels of " +
                               std::to_string(info.bits) + " bits");
      }
      haveFormat = true;
    }
    at = body + size + (size & 1u);
    // The padding byte of an odd last chunk may be absent, which puts `at` one past the end; the
    // subtraction at the top of the loop would then wrap.
    if (at > b.size()) return Refuse(why, haveFormat ? "no data chunk" : "no format chunk");
  }
  // The format checks make the divisor at least 1, and an incomplete last frame is dropped. For
  // 1000 bytes of 8-bit mono at 8000 Hz and a 32 kHz 16-bit stereo mixer, 1000 frames become 4000,
  // or 16000 bytes.
  const int64_t frames = static_cast<int64_t>(info.dataBytes) / (info.channels * info.bits / 8);
  // Rounded up, as the mixer's conversion does.
  const int64_t mixedFrames = (frames * mix.rate + info.rate - 1) / info.rate;
  info.mixedBytes = mixedFrames * mix.channels * mix.bytesPerSample;
  if (info.mixedBytes > kMaxMixedSoundBytes) {
    return Refuse(why, "too long: " + std::to_string(info.mixedBytes >> 20) +
                           " MB at the mixer's format (" +
                           std::to_string(kMaxMixedSoundBytes >> 20) + " MB at most)");
  }
  return info;
}

}  // namespace xelto
