// A sound effect for the mixer from a WAV file: read whole within the limit of a sound, its
// header checked, then handed to SDL_mixer from memory, so that the library never opens the file
// itself (a pipe or a device would hold it up for ever) nor meets a header it would choke on.
#pragma once

#include <span>
#include <string>

#include "audio/Wav.h"
#include "backends/sdl/SdlPtr.h"

namespace xelto {

// The mixer's chunk, or null with the reason in `why`. The mixer must be open.
MixChunkPtr LoadWavChunk(std::span<const uint8_t> bytes, const MixFormat& mix, std::string* why);
MixChunkPtr LoadWavFile(const std::string& path, const MixFormat& mix, std::string* why);

// The format the open mixer converts to.
MixFormat OpenMixFormat();

}  // namespace xelto
