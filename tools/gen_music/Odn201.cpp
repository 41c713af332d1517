// "odn201", the stage theme: A minor, 150 beats per minute, 64 bars (102.4 s) that loop from the
// top. Intro, verse (two eight-bar phrases), a rising pre-chorus, a sixteen-bar chorus where a
// brass section doubles the overdriven guitar lead an octave down, a shorter verse and chorus, and
// a four-bar turnaround on the dominant whose drum fill falls back into the intro's crash.
//
// Every instrument is one that both packaged soundfonts play as a single voice in the middle:
// the synth leads, synth brass and pads of the large font are pairs of samples in opposite phase
// left and right, and summed to one speaker the melody all but vanished (by 11 dB).
#include <string>

#include "Compositions.h"
#include "Score.h"

namespace music {

namespace {

constexpr uint8_t kLead = 0, kBrass = 1, kBass = 2, kPadCh = 3, kArp = 4, kGuitar = 5;

// Bar numbers of the sections.
constexpr int32_t kIntro = 0, kVerse = 4, kPre = 20, kChorus = 28, kVerse2 = 44, kChorus2 = 52,
                  kTurn = 60, kBars = 64;

const std::vector<std::string> kIntroChords = {"Am", "Am", "F G", "E"};
const std::vector<std::string> kVerseChords = {"Am", "F", "G", "Em", "Am", "F", "G", "E",
                                               "Am", "F", "G", "Em", "Am", "F", "E", "Am"};
const std::vector<std::string> kPreChords = {"Dm", "Em", "F", "G", "Dm", "Em", "F", "G E"};
const std::vector<std::string> kChorusChords = {"F", "G", "Em", "Am", "F",  "G", "C",  "C",
                                                "F", "G", "Em", "Am", "Dm", "E", "Am", "Am"};
const std::vector<std::string> kVerse2Chords = {"Am", "F", "G", "Em", "Am", "F", "G", "E"};
const std::vector<std::string> kChorus2Chords = {"F", "G", "Em", "Am", "Dm", "E", "Am", "Am"};
const std::vector<std::string> kTurnChords = {"F", "G", "E", "E"};

// First verse phrase: climbs the A minor triad, answers on F and G, rests on E.
constexpr const char* kVerseA =
    "a4/4> c5/2 e5/2 a5/6 g5/2 "
    "f5/4> e5/2 c5/2 a4/8 "
    "g4/2 b4/2 d5/4 g5/4 f5/2 d5/2 "
    "e5/12 r/4 "
    "a4/4> c5/2 e5/2 a5/4 b5/2 c6/2 "
    "c6/4> b5/2 a5/2 f5/8 "
    "g5/2 f5/2 e5/2 d5/2 b4/4 d5/4 "
    "e5/4> g#5/4 b5/6 r/2";
// Second phrase: the same opening, then higher, closing on the tonic.
constexpr const char* kVerseB =
    "a4/4> c5/2 e5/2 a5/6 g5/2 "
    "f5/4> e5/2 f5/2 a5/8 "
    "g5/4> d5/2 b4/2 g4/4 b4/2 d5/2 "
    "e5/8 g5/4 b5/4 "
    "c6/6> b5/2 a5/4 e5/4 "
    "f5/6> e5/2 d5/2 c5/2 a4/4 "
    "b4/4 e5/2 g#5/2 b5/4 g#5/4 "
    "a5/12> r/4";
// Pre-chorus: long notes stepping up a third every two bars.
constexpr const char* kPreMelody =
    "d5/6> e5/2 f5/4 a5/4 "
    "g5/6> f5/2 e5/4 b4/4 "
    "c5/6> d5/2 e5/4 f5/4 "
    "g5/8> d5/4 b4/4 "
    "a5/6> g5/2 f5/4 a5/4 "
    "b5/6> a5/2 g5/4 e5/4 "
    "c6/6> b5/2 a5/4 c6/4 "
    "b5/4> d6/4 e6/4> g#5/2 b5/2";
// Chorus, first half: the hook on F-G-Em-Am, ending on a long high E over C.
constexpr const char* kChorusA =
    "a5/6> g5/2 a5/4 c6/4 "
    "b5/6> a5/2 g5/4 d5/4 "
    "e5/6> g5/2 b5/4 e6/4 "
    "c6/8> b5/4 a5/4 "
    "a5/6> g5/2 a5/4 c6/4 "
    "d6/6> c6/2 b5/4 g5/4 "
    "e6/12> d6/2 c6/2 "
    "c6/8 r/4 g5/2 a5/2";
// Chorus, second half: the hook again, climbing to F6 over D minor and home to A.
constexpr const char* kChorusB =
    "a5/6> g5/2 a5/4 c6/4 "
    "b5/6> a5/2 g5/4 d6/4 "
    "e6/6> d6/2 b5/4 g5/4 "
    "a5/6> b5/2 c6/4 e6/4 "
    "f6/6> e6/2 d6/4 a5/4 "
    "g#5/6> a5/2 b5/4 e6/4 "
    "a5/16> ";
constexpr const char* kChorusBRun = "r/8 e5/2 a5/2 c6/2 e6/2";
constexpr const char* kChorusBHold = "a5/8 r/8";
constexpr const char* kTurnMelody =
    "c6/6> a5/2 f5/8 "
    "d6/6> b5/2 g5/8 "
    "g#5/4> b5/4 e6/8 "
    "r/16";

void Lead(SmfTrack& lead, SmfTrack& brass) {
  MelodyBars(lead, kLead, kVerse, 8, kVerseA, 92);
  MelodyBars(lead, kLead, kVerse + 8, 8, kVerseB, 92);
  MelodyBars(lead, kLead, kPre, 8, kPreMelody, 90);
  MelodyBars(lead, kLead, kChorus, 8, kChorusA, 100);
  MelodyBars(lead, kLead, kChorus + 8, 7, kChorusB, 100);
  MelodyBars(lead, kLead, kChorus + 15, 1, kChorusBRun, 96);
  MelodyBars(lead, kLead, kVerse2, 8, kVerseA, 88);
  MelodyBars(lead, kLead, kChorus2, 7, kChorusB, 100);
  MelodyBars(lead, kLead, kChorus2 + 7, 1, kChorusBHold, 96);
  MelodyBars(lead, kLead, kTurn, 4, kTurnMelody, 96);
  // Brass carries the chorus an octave under the guitar, and the pre-chorus's last climb.
  MelodyBars(brass, kBrass, kChorus, 8, kChorusA, 96, -12);
  MelodyBars(brass, kBrass, kChorus + 8, 7, kChorusB, 96, -12);
  MelodyBars(brass, kBrass, kChorus2, 7, kChorusB, 96, -12);
  MelodyBars(brass, kBrass, kTurn, 4, kTurnMelody, 90, -12);
}

struct Section {
  int32_t bar;
  const std::vector<std::string>* chords;
};
constexpr int32_t kSectionCount = 7;
const Section kSections[kSectionCount] = {{kIntro, &kIntroChords},   {kVerse, &kVerseChords},
                                          {kPre, &kPreChords},       {kChorus, &kChorusChords},
                                          {kVerse2, &kVerse2Chords}, {kChorus2, &kChorus2Chords},
                                          {kTurn, &kTurnChords}};

bool IsChorus(int32_t bar) { return bar == kChorus || bar == kChorus2; }

void Harmony(SmfTrack& bass, SmfTrack& pad, SmfTrack& arp, SmfTrack& guitar) {
  for (const Section& s : kSections) {
    const std::vector<ChordSpan> spans = Timeline(s.bar, *s.chords);
    // Driving eighths with the octave jumping on the off-beats; the verse after the chorus
    // eases off to a pulse on each beat.
    Bass(bass, kBass, spans, s.bar == kVerse2 ? "R.O.R.O." : "RRORRROR", 33, 90);
    Pad(pad, kPadCh, spans, 55, IsChorus(s.bar) ? 70 : 62);
    if (s.bar == kPre || s.bar == kVerse2 || s.bar == kIntro) {
      Arpeggio(arp, kArp, spans, "0124210401242104", 64, 62);
    }
    if (IsChorus(s.bar) || s.bar == kTurn) {
      PowerChords(guitar, kGuitar, spans, "XxxxXxxx", 40, 90);
    }
  }
}

void GrooveBar(SmfTrack& d, int32_t bar, bool crash) {
  using namespace drum;
  DrumBar(d, bar,
          {{kKick, "X.....x.X.x....."},
           {kSnare, "....X.......X..o"},
           {kClosedHat, "x.x.x.x.x.x.x.o."},
           {kOpenHat, "..............x."}});
  if (crash) DrumBar(d, bar, {{kCrash, "X..............."}});
}

void ChorusBar(SmfTrack& d, int32_t bar, bool crash) {
  using namespace drum;
  DrumBar(d, bar,
          {{kKick, "X...x...X...x.x."},
           {kSnare, "....X.......X..."},
           {kRide, "x.x.x.x.x.x.x.x."},
           {kClosedHat, "..o...o...o...o."}});
  if (crash) DrumBar(d, bar, {{kCrash, "X..............."}});
}

void FillBar(SmfTrack& d, int32_t bar) {
  using namespace drum;
  DrumBar(d, bar,
          {{
               kKick,
               "X.......X.......",
           },
           {kSnare, "....X...xoxoX.x."},
           {kClosedHat, "x.x.x.x........."}});
}

void BigFillBar(SmfTrack& d, int32_t bar) {
  using namespace drum;
  DrumBar(d, bar,
          {{kKick, "X.....x.X......."},
           {kSnare, "....X...xxxx...."},
           {kHighTom, "............xx.."},
           {kMidTom, "..............x."},
           {kLowTom, "...............x"}});
}

void Drums(SmfTrack& d) {
  using namespace drum;
  // Intro: kick and hats, then the full groove and a fill into the verse.
  DrumBar(d, 0,
          {{kKick, "X.......X......."},
           {kCrash, "X..............."},
           {kClosedHat, "x.x.x.x.x.x.x.x."}});
  DrumBar(d, 1, {{kKick, "X.......X.x....."}, {kClosedHat, "x.x.x.x.x.x.x.x."}});
  GrooveBar(d, 2, false);
  FillBar(d, 3);
  for (int32_t b = kVerse; b < kPre; ++b) {
    if (b % 8 == 3)
      FillBar(d, b);
    else
      GrooveBar(d, b, b % 8 == 4);
  }
  // Pre-chorus: four on the floor with the ride, a snare build in the last bar.
  for (int32_t b = kPre; b < kChorus - 1; ++b) {
    DrumBar(
        d, b,
        {{kKick, "X...X...X...X..."}, {kSnare, "....x.......x..."}, {kRide, "x.x.x.x.x.x.x.x."}});
  }
  DrumBar(d, kChorus - 1, {{kKick, "X...X...X...X..."}, {kSnare, "x.x.x.x.xxxxXXXX"}});
  for (int32_t b = kChorus; b < kVerse2; ++b) {
    if (b == kVerse2 - 1)
      BigFillBar(d, b);
    else
      ChorusBar(d, b, (b - kChorus) % 4 == 0);
  }
  // Second verse: half-time, room for the lead.
  for (int32_t b = kVerse2; b < kChorus2; ++b) {
    if (b == kChorus2 - 1) {
      DrumBar(d, b, {{kKick, "X.......X......."}, {kSnare, "........xxxxXXXX"}});
      continue;
    }
    DrumBar(d, b,
            {{kKick, "X.........X....."},
             {kSnare, "........X......."},
             {kClosedHat, "x.x.x.x.x.x.x.x."}});
  }
  for (int32_t b = kChorus2; b < kTurn; ++b) ChorusBar(d, b, (b - kChorus2) % 4 == 0);
  GrooveBar(d, kTurn, true);
  GrooveBar(d, kTurn + 1, false);
  GrooveBar(d, kTurn + 2, false);
  // The last bar rolls down the toms into the crash that opens the song again.
  DrumBar(d, kBars - 1,
          {{kKick, "X.......X......."},
           {kSnare, "x.x.x.x.xxxx...."},
           {kHighTom, "............xx.."},
           {kMidTom, "..............x."},
           {kLowTom, "...............X"}});
}

}  // namespace

std::vector<uint8_t> ComposeOdn201() {
  // The lead on top, bass and drums under it and kept lean, so the mix stays bright; the three
  // tracks' levels are matched in loudness (odn202 and odn203 a little down with expression).
  Song song("odn201", 150);
  SmfTrack& lead = song.Part({"Guitar lead", kLead, 29, 127, 64, 40, 10});
  SmfTrack& brass = song.Part({"Brass section", kBrass, 61, 100, 52, 50, 20});
  SmfTrack& bass = song.Part({"Finger bass", kBass, 33, 100, 64, 10, 0});
  SmfTrack& pad = song.Part({"Organ pad", kPadCh, 19, 80, 64, 70, 20});
  SmfTrack& arp = song.Part({"Harpsichord arpeggio", kArp, 6, 127, 88, 40, 10});
  SmfTrack& guitar = song.Part({"Distortion guitar", kGuitar, 30, 100, 40, 30, 0});
  SmfTrack& drums = song.Part({"Drums", kDrumChannel, 0, 110, 64, 30, 0});
  Lead(lead, brass);
  Harmony(bass, pad, arp, guitar);
  Drums(drums);
  return song.Encode(kBars);
}

}  // namespace music
