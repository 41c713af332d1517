// Standard MIDI files (format 0 and 1) read into one flat list of channel messages in playing
// order, with every time already turned into microseconds through the file's tempo map.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xelto {

// One channel message: status byte (0x80..0xEF, channel in the low nibble) and its data bytes.
// A note-on with velocity 0 is stored as a note-off.
struct SmfEvent {
  uint64_t timeUs = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  bool operator==(const SmfEvent&) const = default;
};

struct SmfSong {
  int32_t format = 0;
  int32_t trackCount = 0;
  std::vector<SmfEvent> events;  // sorted by time; equal times keep file order, track by track
  // Where the song ends: its last End-of-Track (or last event), the point a loop returns from.
  uint64_t lengthUs = 0;
};

// Parses a whole file image. On failure returns false with a short reason in `error`; the song is
// then left empty. Never reads outside `bytes`.
bool ParseSmf(std::span<const uint8_t> bytes, SmfSong& song, std::string& error);

// Reads the file and parses it.
bool LoadSmfFile(const std::string& path, SmfSong& song, std::string& error);

}  // namespace xelto
