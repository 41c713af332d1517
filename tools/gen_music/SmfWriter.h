// A small standard MIDI file writer: one track per part, events collected in any order and
// written sorted, with running status and the End-of-Track placed exactly where the song ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace music {

class SmfTrack {
 public:
  void Name(const std::string& name);
  void Tempo(uint32_t tick, uint32_t microsecondsPerBeat);
  void TimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominatorPower);
  void Program(uint32_t tick, uint8_t channel, uint8_t program);
  void Control(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value);
  void PitchBend(uint32_t tick, uint8_t channel, uint16_t value14);
  // A note from `tick` for `length` ticks; the note-off sorts before any note-on at the same tick,
  // so a repeated pitch restarts cleanly.
  void Note(uint32_t tick, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t length);

  // The track's bytes (without the chunk header). Every event must lie at or before `endTick`;
  // the End-of-Track sits exactly at `endTick`, so the track length is the loop length.
  std::vector<uint8_t> Encode(uint32_t endTick) const;

 private:
  struct Event {
    uint32_t tick;
    int32_t rank;  // at equal ticks: note-offs 0, set-up and controls 1, note-ons 2
    uint32_t serial;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t tick, int32_t rank, std::vector<uint8_t> bytes);
  std::vector<Event> events_;
};

// A format 1 file: the first track is the conductor (tempo, metre), the others hold the parts.
std::vector<uint8_t> EncodeSmf(std::span<const SmfTrack> tracks, uint16_t ticksPerBeat,
                               uint32_t endTick);

bool WriteFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace music
