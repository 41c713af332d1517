/*
 * Loads sounds in steps that each can stop with a null chunk: read the file, check the header,
 * decode through SDL_mixer.
 */
#include "backends/sdl/SdlWav.h"

#include "lib/FileIo.h"

namespace xelto {

MixChunkPtr LoadWavChunk(std::span<const uint8_t> bytes, const MixFormat& mix, std::string* why) {
  if (!CheckWav(bytes, mix, why)) return nullptr;
  // The stream reads the caller's bytes in place, so they must stay alive until the load below
  // returns.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  MixChunkPtr chunk(Mix_LoadWAV_RW(rw, 1));  // closes the stream; the bytes stay ours
  if (!chunk && why) *why = Mix_GetError();
  return chunk;
}

MixChunkPtr LoadWavFile(const std::string& path, const MixFormat& mix, std::string* why) {
  const auto bytes = ReadFileOf(FileKind::kSound, path, why);
  if (!bytes) return nullptr;
  return LoadWavChunk({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, mix, why);
}

MixFormat OpenMixFormat() {
  MixFormat mix;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // Zero means that the mixer is not open; MixFormat's defaults then stand. A 16-bit format gives
  // 16 / 8 = 2 bytes.
  if (Mix_QuerySpec(&rate, &format, &channels) != 0) {
    mix.rate = rate;
    mix.channels = channels;
    mix.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  }
  return mix;
}

}  // namespace xelto
