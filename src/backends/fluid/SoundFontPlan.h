// Which samples of a soundfont our tracks can sound. A General MIDI font holds several samples for
// each instrument (one per stretch of keys, per loudness); the tracks play a few notes of a few
// instruments. The synthesizer reads the samples of every zone of an instrument it is given, so
// the sample headers it reads are cut, for the samples no note of the tracks reaches, to a few
// frames: those samples are then never read into memory, and every note the tracks play sounds
// from the same samples as before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/Smf.h"

namespace xelto {

class SoundFontPlan {
 public:
  // A note as the synthesizer picks its samples: the channel's instrument and the note.
  struct Note {
    int32_t bank, program;
    uint8_t key, velocity;
    bool operator==(const Note&) const = default;
  };

  // Every note the song plays (once each), with its channel's bank and program at the time: the
  // drum channel plays bank 128, a bank select (controller 0) chooses the bank of the others, a
  // channel plays program 0 until its first program change.
  static std::vector<Note> NotesOf(const SmfSong& song);

  // Reads the soundfont's preset, instrument and sample tables (the file as a whole is not
  // read). Nothing, with the reason in `why`, for a file whose tables it cannot follow.
  static std::optional<SoundFontPlan> Read(std::FILE* file, std::string* why);

  // Keeps every sample that these notes can sound. False, and nothing is cut from then on, when a
  // note's instrument is not in the font (the synthesizer would pick another one for it).
  bool Keep(std::span<const Note> notes);
  // Whether every sample these notes can sound is kept (and so a track of them sounds as it
  // would with the whole font).
  bool Keeps(std::span<const Note> notes) const;
  // False once a note could not be followed: the font is then to be read whole.
  bool Usable() const { return usable_; }

  // The bytes of sample data kept and cut, 16-bit frames counted as two.
  uint64_t KeptBytes() const;
  uint64_t CutBytes() const;

  // Puts the cut sample headers into `bytes`, which were read from the file at offset `at`.
  void Patch(int64_t at, std::span<uint8_t> bytes) const;

 private:
  struct Zone {
    uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int32_t target = -1;  // the instrument (of a preset zone) or sample (of an instrument zone)
  };
  struct Preset {
    int32_t bank, program;
    std::vector<Zone> zones;
  };

  static bool Inside(const Zone& z, const Note& n) {
    return n.key >= z.keyLo && n.key <= z.keyHi && n.velocity >= z.velLo && n.velocity <= z.velHi;
  }
  // The samples the note reaches, each once, into `out`; false when its instrument is not there.
  bool Reach(const Note& n, std::vector<int32_t>& out) const;

  std::vector<Preset> presets_;
  std::vector<std::vector<Zone>> instruments_;
  // The sample headers as the file has them, where they begin in it, and which are kept.
  std::vector<uint8_t> headers_;
  int64_t headersAt_ = 0;
  std::vector<bool> kept_;
  bool usable_ = true;
};

}  // namespace xelto
