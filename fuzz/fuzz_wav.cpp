// The sound loader on any bytes: the header check, then, for what it lets through, the hand-off
// to SDL_mixer from memory (on SDL's dummy audio driver, converting to the game's 32 kHz 16-bit
// stereo). Nothing is read out of bounds, a refusal has a reason, and the mixer's copy of a sound
// is never larger than the check allowed for.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "audio/Wav.h"
#include "backends/sdl/SdlWav.h"

namespace {

bool OpenMixer() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
  return Mix_OpenAudioDevice(32000, AUDIO_S16SYS, 2, 1024, nullptr, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool open = OpenMixer();
  FUZZ_CHECK(open);
  const std::span<const uint8_t> bytes(data, size);
  const xelto::MixFormat mix = xelto::OpenMixFormat();
  std::string why;
  const auto info = xelto::CheckWav(bytes, mix, &why);
  if (!info) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(!xelto::LoadWavChunk(bytes, mix, &why));
    return 0;
  }
  FUZZ_CHECK(info->dataOffset + info->dataBytes <= size);
  FUZZ_CHECK(info->mixedBytes <= xelto::kMaxMixedSoundBytes);
  // SDL may still refuse what the check let through (it knows more forms than it takes); what it
  // takes is within the size the check allowed for.
  const xelto::MixChunkPtr chunk = xelto::LoadWavChunk(bytes, mix, &why);
  if (chunk) FUZZ_CHECK(static_cast<int64_t>(chunk->alen) <= info->mixedBytes + 64);
  return 0;
}
