// The game's three music tracks, each composed in code and returned as a standard MIDI file.
#pragma once

#include <cstdint>
#include <vector>

namespace music {

std::vector<uint8_t> ComposeOdn201();  // stage theme, loops
std::vector<uint8_t> ComposeOdn202();  // boss theme, loops
std::vector<uint8_t> ComposeOdn203();  // stage-clear fanfare, played once

}  // namespace music
