// Composing helpers: bars of sixteenth-note steps, melodies written as short note strings, chord
// timelines that the accompaniment parts (pads, bass, guitar, arpeggios) are generated from, and
// drum grids. Malformed notation throws, so a wrong bar length stops the build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SmfWriter.h"

namespace music {

constexpr uint16_t kTicksPerBeat = 480;
constexpr uint32_t kStep = kTicksPerBeat / 4;  // a sixteenth note
constexpr uint32_t kBar = kStep * 16;          // 4/4 throughout

constexpr uint32_t BarTick(int32_t bar) { return static_cast<uint32_t>(bar) * kBar; }

// General MIDI drum keys on channel 10.
namespace drum {
constexpr uint8_t kKick = 36, kSnare = 38, kClap = 39, kClosedHat = 42, kPedalHat = 44,
                  kOpenHat = 46, kLowTom = 45, kMidTom = 47, kHighTom = 50, kCrash = 49, kRide = 51,
                  kSplash = 55;
}

constexpr uint8_t kDrumChannel = 9;

// A part: one track for one channel, with its instrument and mixer settings sent at the start.
struct PartSetup {
  const char* name;
  uint8_t channel;
  uint8_t program;
  uint8_t volume;  // controller 7
  uint8_t pan;     // controller 10, 64 centre
  uint8_t reverb;  // controller 91
  uint8_t chorus;  // controller 93
};

class Song {
 public:
  // `expression` (controller 11, sent to every part) sets the level of the whole song, so that
  // the tracks can be matched in loudness without touching the balance of their parts.
  Song(const std::string& title, int32_t bpm, uint8_t expression = 127);
  SmfTrack& Part(const PartSetup& setup);
  std::vector<uint8_t> Encode(int32_t bars) const;

 private:
  std::vector<SmfTrack> tracks_;
  uint8_t expression_;
};

// Melody notation, one token per note, separated by blanks:
//   c5/4   C5 for four sixteenths (C4 is middle C, key 60); sharps "f#4", flats "bb4"
//   r/2    a rest of two sixteenths
//   a5/4>  an accent (louder)
// Returns the length in sixteenths.
uint32_t Melody(SmfTrack& t, uint8_t channel, uint32_t startTick, std::string_view notes,
                uint8_t velocity, int32_t transpose = 0);
// Melody that must fill exactly `bars` bars.
void MelodyBars(SmfTrack& t, uint8_t channel, int32_t startBar, int32_t bars,
                std::string_view notes, uint8_t velocity, int32_t transpose = 0);

struct Chord {
  int32_t root = 0;                // pitch class 0..11
  std::vector<int32_t> intervals;  // semitones above the root
};
Chord ParseChord(std::string_view name);

struct ChordSpan {
  uint32_t tick;
  uint32_t length;
  Chord chord;
};
// One entry per bar; an entry may hold two chords ("G E"), each taking half the bar.
std::vector<ChordSpan> Timeline(int32_t startBar, const std::vector<std::string>& bars);

// The chord's tones as keys in [low, low + 12), so that neighbouring chords share or move by step.
std::vector<uint8_t> Voicing(const Chord& chord, int32_t low);
uint8_t RootKey(const Chord& chord, int32_t low);

// Sustained chords, released a sixteenth early when `detached` is set.
void Pad(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans, int32_t low,
         uint8_t velocity, bool detached = false);
// A bass line, one pattern character per eighth note, repeated through each span:
//   R root, O root an octave up, F fifth, '.' rest; upper-case letters are accented.
void Bass(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
          std::string_view eighths, int32_t low, uint8_t velocity, uint32_t stepsPerChar = 2);
// Power chords (root, fifth, octave) on the same kind of pattern.
void PowerChords(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
                 std::string_view eighths, int32_t low, uint8_t velocity);
// Chord stabs: one character per sixteenth, 'X' or 'x' strikes the voiced chord for two sixteenths.
void Stabs(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
           std::string_view sixteenths, int32_t low, uint8_t velocity);
// Arpeggios: one character per sixteenth, a digit picks a chord tone (0 the lowest), '.' rests.
void Arpeggio(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
              std::string_view sixteenths, int32_t low, uint8_t velocity);

// A drum line over one bar: 16 characters, 'X' accent, 'x' normal, 'o' ghost, '.' nothing.
struct DrumLine {
  uint8_t key;
  const char* steps;
};
void DrumBar(SmfTrack& t, int32_t bar, std::initializer_list<DrumLine> lines);

}  // namespace music
