// The MIDI file parser on any bytes: it refuses with a reason, or gives channel messages in time
// order with valid status and data bytes, all before the song's end.
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "audio/Smf.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xelto::SmfSong song;
  std::string error;
  if (!xelto::ParseSmf(std::span<const uint8_t>(data, size), song, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(song.events.empty());
    return 0;
  }
  FUZZ_CHECK(song.format == 0 || song.format == 1);
  FUZZ_CHECK(song.trackCount >= 1);
  uint64_t last = 0;
  for (const xelto::SmfEvent& e : song.events) {
    FUZZ_CHECK(e.status >= 0x80 && e.status <= 0xEF);
    FUZZ_CHECK(e.data1 < 0x80 && e.data2 < 0x80);
    FUZZ_CHECK(
        !((e.status & 0xF0) == 0x90 && e.data2 == 0));  // note-on at velocity 0 is a note-off
    FUZZ_CHECK(e.timeUs >= last);
    last = e.timeUs;
  }
  FUZZ_CHECK(song.lengthUs >= last);
  return 0;
}
