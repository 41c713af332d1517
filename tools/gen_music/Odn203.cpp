// "odn203", the stage-clear fanfare: C major, 140 beats per minute, six bars (10.3 s), played
// once. A trumpet call over brass and strings climbs through F, G and A minor to the dominant and
// lands on a C major chord that every part holds for the last two bars.
#include <string>

#include "Compositions.h"
#include "Score.h"

namespace music {

namespace {

constexpr uint8_t kTrumpet = 0, kBrass = 1, kStrings = 2, kTimpani = 3, kBass = 4;
constexpr int32_t kBars = 6;
constexpr int32_t kHold = 4;  // the closing chord fills bars 4 and 5

const std::vector<std::string> kChords = {"C", "F G", "Am F", "G"};

constexpr const char* kCall =
    "g4/2> g4/2 g4/2 c5/10> "
    "a4/2> a4/2 a4/2 f5/6> e5/2 d5/2 "
    "c5/4> e5/4 a5/4> g5/2 f5/2 "
    "g5/6> a5/2 b5/4 d6/4> "
    "c6/32>";

std::vector<ChordSpan> FinalChord() {
  return {{BarTick(kHold), BarTick(kBars - kHold), ParseChord("C")}};
}

}  // namespace

std::vector<uint8_t> ComposeOdn203() {
  Song song("odn203", 140, 123);
  SmfTrack& trumpet = song.Part({"Trumpet", kTrumpet, 56, 100, 64, 50, 10});
  SmfTrack& brass = song.Part({"Brass section", kBrass, 61, 127, 50, 60, 20});
  SmfTrack& strings = song.Part({"Tremolo strings", kStrings, 44, 110, 80, 70, 20});
  SmfTrack& timpani = song.Part({"Timpani", kTimpani, 47, 120, 64, 50, 0});
  SmfTrack& bass = song.Part({"Tuba", kBass, 58, 110, 64, 40, 0});
  SmfTrack& drums = song.Part({"Drums", kDrumChannel, 0, 127, 64, 40, 0});

  MelodyBars(trumpet, kTrumpet, 0, kBars, kCall, 112);
  const std::vector<ChordSpan> spans = Timeline(0, kChords);
  Stabs(brass, kBrass, Timeline(0, {"C"}), "x.x.x.X.........", 55, 84);
  Pad(brass, kBrass, Timeline(1, {"F G", "Am F", "G"}), 55, 80, true);
  Pad(strings, kStrings, spans, 60, 70);
  Bass(bass, kBass, spans, "R...R...", 36, 84);
  // Everything lands together and holds.
  Pad(brass, kBrass, FinalChord(), 55, 96);
  Pad(strings, kStrings, FinalChord(), 60, 84);
  Pad(strings, kStrings, FinalChord(), 72, 76);
  bass.Note(BarTick(kHold), kBass, 36, 92, BarTick(kBars - kHold));

  using namespace drum;
  DrumBar(drums, 0, {{kCrash, "X..............."}, {kKick, "X..............."}});
  DrumBar(drums, 3, {{kSnare, "xoxoxoxoxxxxXXXX"}});
  DrumBar(drums, kHold, {{kCrash, "X..............."}, {kKick, "X..............."}});
  // Timpani: a stroke on the tonic, a roll on the dominant into the last chord, and a last stroke.
  timpani.Note(0, kTimpani, 48, 110, kBar / 2);
  for (uint32_t i = 0; i < 16; ++i) {
    timpani.Note(BarTick(3) + i * kStep, kTimpani, 43, static_cast<uint8_t>(60 + 3 * i), kStep);
  }
  timpani.Note(BarTick(kHold), kTimpani, 48, 120, kBar);
  return song.Encode(kBars);
}

}  // namespace music
