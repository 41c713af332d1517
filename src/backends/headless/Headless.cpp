#include "backends/headless/Headless.h"

#include <cstdio>

#include "audio/Smf.h"

namespace xelto {

// A track loads when the game's synthesizer would take it: a readable standard MIDI file.
bool SilentMusic::Load(int32_t, const std::string& path, std::string* why) {
  SmfSong song;
  std::string error;
  if (LoadSmfFile(path, song, error)) return true;
  if (why) *why = error;
  return false;
}

void StderrBox::Warning(std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", prefix_.c_str(), static_cast<int>(text.size()), text.data());
}

void StderrBox::Error(std::string_view text) { Warning(text); }

}  // namespace xelto
