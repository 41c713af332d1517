/*
 * Turns short text notations for melodies, chords, bass lines and drum steps into MIDI notes on
 * the tracks of a song. A song is opened first, which writes title, metre and tempo to a leading
 * track, and parts are then added to it. Chord names become timed spans, and the accompaniment
 * writers walk those spans while melodies and drums are placed by bar number. Positions are
 * counted in sixteenth steps, sixteen to a bar, and encoding comes last, once the notes are in.
 */
#include "Score.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace music {

namespace {

// One part for each of MIDI's sixteen channels; the conductor track is counted on top of this.
constexpr int32_t kMaxParts = 16;

// Velocities are clamped because accents may overshoot: 112 + 18 = 130 becomes 127. The floor is 1
// since a MIDI note-on with velocity 0 means note-off.
uint8_t Clamp7(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 1, 127)); }

// Pitches throw where velocities clamp, because a clamped key would be a wrong note.
uint8_t Key(int32_t v) {
  if (v < 0 || v > 127) throw std::runtime_error("note out of range");
  return static_cast<uint8_t>(v);
}

int32_t PitchClass(char letter) {
  constexpr const char* kLetters = "cdefgab";
  constexpr int32_t kClasses[] = {0, 2, 4, 5, 7, 9, 11};
  const char* p = std::strchr(kLetters, letter);
  // strchr also finds the terminating null, so a zero letter has to be refused separately.
  if (letter == 0 || p == nullptr)
    throw std::runtime_error(std::string("bad note letter ") + letter);
  return kClasses[p - kLetters];
}

// Parses a note name with accidental at the front of `s`, advancing `i` past it.
int32_t ParseAccidental(std::string_view s, size_t& i) {
  // Callers start with i at 1, past the letter, so in "bb5" the first b is the note and the second
  // the flat. At most one accidental is consumed.
  if (i < s.size() && s[i] == '#') {
    ++i;
    return 1;
  }
  if (i < s.size() && s[i] == 'b') {
    ++i;
    return -1;
  }
  return 0;
}

uint32_t ParseNumber(std::string_view s, size_t& i) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9')
    throw std::runtime_error("number expected in " + std::string(s));
  uint32_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    v = v * 10 + static_cast<uint32_t>(s[i++] - '0');
  return v;
}

// Articulation: notes are released a little before the next one so that repeats are heard.
uint32_t Sounding(uint32_t length) { return length - std::min<uint32_t>(30, length / 8); }

}  // namespace

Song::Song(const std::string& title, int32_t bpm, uint8_t expression) : expression_(expression) {
  // Part hands out references into this vector while later parts are still being added. Reserving
  // the conductor plus all parts up front keeps it from reallocating and leaving those references
  // dangling.
  tracks_.reserve(kMaxParts + 1);
  SmfTrack& conductor = tracks_.emplace_back();
  conductor.Name(title);
  conductor.TimeSignature(0, 4, 2);
  // Tempo is in microseconds per beat: 150 beats per minute gives 400000, and 140 gives 428571
  // with the fraction dropped.
  conductor.Tempo(0, static_cast<uint32_t>(60000000 / bpm));
}

SmfTrack& Song::Part(const PartSetup& s) {
  // The size includes the conductor, so the sixteenth part is added at size 16 and a seventeenth
  // is refused at 17, within the reserved capacity.
  if (static_cast<int32_t>(tracks_.size()) > kMaxParts) throw std::runtime_error("too many parts");
  SmfTrack& t = tracks_.emplace_back();
  t.Name(s.name);
  // Everything a loop needs is re-sent at its start, so the song sounds the same every time round.
  t.Control(0, s.channel, 121, 0);
  t.Program(0, s.channel, s.program);
  t.Control(0, s.channel, 7, s.volume);
  // Must follow controller 121 above, which resets expression along with other controllers.
  t.Control(0, s.channel, 11, expression_);
  t.Control(0, s.channel, 10, s.pan);
  t.Control(0, s.channel, 91, s.reverb);
  t.Control(0, s.channel, 93, s.chorus);
  // 8192 is the centre of the 14-bit bend range, meaning no bend.
  t.PitchBend(0, s.channel, 8192);
  return t;
}

std::vector<uint8_t> Song::Encode(int32_t bars) const {
  return EncodeSmf(tracks_, kTicksPerBeat, BarTick(bars));
}

// Reads space-separated tokens of letter, accidental, octave, slash, length in sixteenths and
// optional accent; r is a rest and has no octave. Returns the total steps, rests included, so that
// MelodyBars can check them.
uint32_t Melody(SmfTrack& t, uint8_t channel, uint32_t startTick, std::string_view notes,
                uint8_t velocity, int32_t transpose) {
  uint32_t steps = 0;
  size_t pos = 0;
  while (pos < notes.size()) {
    if (notes[pos] == ' ') {
      ++pos;
      continue;
    }
    // The last token has no space after it; find then returns npos and min brings that back to the
    // end of the text.
    const size_t end = std::min(notes.find(' ', pos), notes.size());
    const std::string_view tok = notes.substr(pos, end - pos);
    pos = end;
    size_t i = 1;
    const bool rest = tok[0] == 'r';
    int32_t key = 0;
    if (!rest) {
      const int32_t pc = PitchClass(tok[0]) + ParseAccidental(tok, i);
      // Octave 4 starts at key 60, so "g#5" is 12 * (5 + 1) + 7 + 1 = 80. The accidental is added
      // after the octave, so "cb5" comes out as 71, the same key as "b4".
      key = 12 * (static_cast<int32_t>(ParseNumber(tok, i)) + 1) + pc + transpose;
    }
    if (i >= tok.size() || tok[i] != '/')
      throw std::runtime_error("length expected in " + std::string(tok));
    ++i;
    const uint32_t length = ParseNumber(tok, i);
    const bool accent = i < tok.size() && tok[i] == '>';
    if (length == 0) throw std::runtime_error("zero length in " + std::string(tok));
    if (!rest) {
      t.Note(startTick + steps * kStep, channel, Key(key), Clamp7(velocity + (accent ? 18 : 0)),
             Sounding(length * kStep));
    }
    // Time advances by the written length, not the shortened sounding one, so the articulation
    // gaps never shift later notes.
    steps += length;
  }
  return steps;
}

void MelodyBars(SmfTrack& t, uint8_t channel, int32_t startBar, int32_t bars,
                std::string_view notes, uint8_t velocity, int32_t transpose) {
  const uint32_t steps = Melody(t, channel, BarTick(startBar), notes, velocity, transpose);
  // Only the total is checked, so a note may cross a bar line, as "c6/32" does over two bars. The
  // check catches a miscounted length that would push the rest of the phrase off the beat.
  if (steps != static_cast<uint32_t>(bars) * 16) {
    throw std::runtime_error("melody at bar " + std::to_string(startBar) + " has " +
                             std::to_string(steps) + " sixteenths, expected " +
                             std::to_string(bars * 16));
  }
}

Chord ParseChord(std::string_view name) {
  size_t i = 1;
  Chord c;
  // Adding 12 before the modulo keeps Cb from going negative: 0 - 1 + 12 = 11. Bb gives 11 - 1 =
  // 10.
  c.root =
      (PitchClass(static_cast<char>(name[0] - 'A' + 'a')) + ParseAccidental(name, i) + 12) % 12;
  const std::string_view q = name.substr(i);
  if (q.empty())
    c.intervals = {0, 4, 7};
  else if (q == "m")
    c.intervals = {0, 3, 7};
  else if (q == "7")
    c.intervals = {0, 4, 7, 10};
  else if (q == "m7")
    c.intervals = {0, 3, 7, 10};
  else if (q == "dim")
    c.intervals = {0, 3, 6};
  else if (q == "sus4")
    c.intervals = {0, 5, 7};
  else if (q == "add9")
    c.intervals = {0, 2, 4, 7};
  else
    throw std::runtime_error("unknown chord " + std::string(name));
  return c;
}

// An entry holds one chord for the bar or two for half a bar each. A third chord would stay
// attached to the second name and be rejected by ParseChord.
std::vector<ChordSpan> Timeline(int32_t startBar, const std::vector<std::string>& bars) {
  std::vector<ChordSpan> spans;
  for (size_t b = 0; b < bars.size(); ++b) {
    const std::string& entry = bars[b];
    const size_t space = entry.find(' ');
    const uint32_t tick = BarTick(startBar + static_cast<int32_t>(b));
    if (space == std::string::npos) {
      spans.push_back({tick, kBar, ParseChord(entry)});
    } else {
      spans.push_back({tick, kBar / 2, ParseChord(std::string_view(entry).substr(0, space))});
      spans.push_back(
          {tick + kBar / 2, kBar / 2, ParseChord(std::string_view(entry).substr(space + 1))});
    }
  }
  return spans;
}

std::vector<uint8_t> Voicing(const Chord& chord, int32_t low) {
  std::vector<uint8_t> keys;
  for (int32_t iv : chord.intervals) {
    const int32_t pc = (chord.root + iv) % 12;
    // Puts each tone at its first occurrence at or above low, so the chord fits in one octave and
    // may be inverted. With low 55, F major becomes 65, 57 and 60; the 24 keeps the difference
    // positive before the modulo.
    keys.push_back(Key(low + ((pc - low % 12) + 24) % 12));
  }
  // Arpeggio picks tones by position, so they must run from lowest to highest rather than in chord
  // order.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

uint8_t RootKey(const Chord& chord, int32_t low) {
  return Key(low + ((chord.root - low % 12) + 24) % 12);
}

void Pad(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans, int32_t low,
         uint8_t velocity, bool detached) {
  for (const ChordSpan& s : spans) {
    // Detached chords stop a sixteenth early so that the next one is heard as a new attack.
    const uint32_t length = detached ? s.length - kStep : s.length;
    for (uint8_t key : Voicing(s.chord, low)) t.Note(s.tick, channel, key, velocity, length);
  }
}

namespace {

// Walks a per-character pattern through every span, calling `play` with the root key and the
// pattern character at each step that is not a rest.
template <typename Play>
void WalkPattern(const std::vector<ChordSpan>& spans, std::string_view pattern,
                 uint32_t stepsPerChar, int32_t low, Play play) {
  const uint32_t charTicks = stepsPerChar * kStep;
  for (const ChordSpan& s : spans) {
    const int32_t root = RootKey(s.chord, low);
    // The pattern restarts with each chord, so a half-bar chord plays only the first half of a
    // one-bar pattern. The last slot is cut off at the end of the span.
    for (uint32_t at = 0, n = 0; at < s.length; at += charTicks, ++n) {
      const char c = pattern[n % pattern.size()];
      if (c != '.') play(s, root, c, s.tick + at, std::min(charTicks, s.length - at));
    }
  }
}

int32_t BassOffset(char c) {
  // Setting bit 0x20 folds upper case to lower, since case carries only the accent. The results
  // are semitones above the root: unison, octave and fifth.
  switch (c | 0x20) {
    case 'r': return 0;
    case 'o': return 12;
    case 'f': return 7;
    default: throw std::runtime_error(std::string("bad bass step ") + c);
  }
}

}  // namespace

void Bass(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
          std::string_view eighths, int32_t low, uint8_t velocity, uint32_t stepsPerChar) {
  WalkPattern(spans, eighths, stepsPerChar, low,
              [&](const ChordSpan&, int32_t root, char c, uint32_t tick, uint32_t length) {
                const bool accent = c >= 'A' && c <= 'Z';
                // A dot in the pattern is silence, not a tie, so each note lasts three quarters of
                // its own slot however many dots follow.
                t.Note(tick, channel, Key(root + BassOffset(c)),
                       Clamp7(velocity + (accent ? 14 : 0)), length * 3 / 4);
              });
}

void PowerChords(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
                 std::string_view eighths, int32_t low, uint8_t velocity) {
  WalkPattern(spans, eighths, 2, low,
              [&](const ChordSpan&, int32_t root, char c, uint32_t tick, uint32_t length) {
                const bool accent = c >= 'A' && c <= 'Z';
                // Accented chords ring for the whole slot and the others for half of it, giving
                // the riff its long-short contrast.
                const uint32_t sounding = accent ? length : length / 2;
                for (int32_t iv : {0, 7, 12}) {
                  t.Note(tick, channel, Key(root + iv), Clamp7(velocity + (accent ? 12 : 0)),
                         sounding);
                }
              });
}

void Stabs(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
           std::string_view sixteenths, int32_t low, uint8_t velocity) {
  WalkPattern(spans, sixteenths, 1, low,
              [&](const ChordSpan& s, int32_t, char c, uint32_t tick, uint32_t) {
                const bool accent = c == 'X';
                if (!accent && c != 'x')
                  throw std::runtime_error(std::string("bad stab step ") + c);
                // A stab lasts one and a half steps, longer than its slot, so the slot length is
                // ignored. On the last step of a span only one step remains, and it shrinks to
                // three quarters of a step rather than ringing into the next chord.
                const uint32_t length = std::min(kStep * 2, s.tick + s.length - tick) * 3 / 4;
                for (uint8_t key : Voicing(s.chord, low)) {
                  t.Note(tick, channel, key, Clamp7(velocity + (accent ? 14 : 0)), length);
                }
              });
}

void Arpeggio(SmfTrack& t, uint8_t channel, const std::vector<ChordSpan>& spans,
              std::string_view sixteenths, int32_t low, uint8_t velocity) {
  for (const ChordSpan& s : spans) {
    std::vector<uint8_t> tones = Voicing(s.chord, low);
    const size_t base = tones.size();
    // Appends the same tones an octave up; base is fixed beforehand because the vector grows in
    // the loop. For Am with low 64 the tones are 64, 69, 72, 76, 81, 84, so digit 0 is the lowest
    // tone, here E, not the root, and digit 4 is 81.
    for (size_t k = 0; k < base; ++k) tones.push_back(Key(tones[k] + 12));
    for (uint32_t at = 0, n = 0; at < s.length; at += kStep, ++n) {
      const char c = sixteenths[n % sixteenths.size()];
      if (c == '.') continue;
      if (c < '0' || c > '9') throw std::runtime_error(std::string("bad arpeggio step ") + c);
      const uint8_t accent = (n % 4 == 0) ? 10 : 0;
      // Digits beyond the available tones wrap round: with a triad's six, 7 plays the same as 1.
      t.Note(s.tick + at, channel, tones[static_cast<size_t>(c - '0') % tones.size()],
             Clamp7(velocity + accent), kStep * 3 / 4);
    }
  }
}

// Only adds notes, so several calls for the same bar layer up, as when a crash is laid over a
// groove.
void DrumBar(SmfTrack& t, int32_t bar, std::initializer_list<DrumLine> lines) {
  for (const DrumLine& line : lines) {
    if (std::strlen(line.steps) != 16) throw std::runtime_error("a drum bar has 16 steps");
    for (uint32_t i = 0; i < 16; ++i) {
      uint8_t v = 0;
      switch (line.steps[i]) {
        case 'X': v = 124; break;
        case 'x': v = 104; break;
        case 'o': v = 64; break;
        // This continues the step loop, not just the switch, so no note is written for a rest.
        case '.': continue;
        default: throw std::runtime_error("bad drum step");
      }
      t.Note(BarTick(bar) + i * kStep, kDrumChannel, line.key, v, kStep / 2);
    }
  }
}

}  // namespace music
