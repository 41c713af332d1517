// "odn202", the boss theme: D minor, 160 beats per minute, 40 bars (60 s) that loop from the top.
// A sixteenth-note bass and violin ostinato under the whole piece; a distortion guitar lead with
// a raised seventh and chromatic turns; a half-time middle with brass stabs and timpani; the
// theme again, ending on the dominant so that the ostinato's D minor comes back as the answer.
// (The small font's string ensemble is such an opposed pair of samples: the solo violin is not.)
#include <string>

#include "Compositions.h"
#include "Score.h"

namespace music {

namespace {

constexpr uint8_t kLead = 0, kBrass = 1, kBass = 2, kStrings = 3, kTimpani = 4;
constexpr int32_t kIntro = 0, kTheme = 8, kMiddle = 24, kReturn = 32, kBars = 40;

const std::vector<std::string> kIntroChords = {"Dm", "Dm", "Bb", "A", "Dm", "Dm", "Bb", "A"};
const std::vector<std::string> kThemeChords = {"Dm", "Bb", "Gm", "A", "Dm", "Bb", "Eb", "A",
                                               "Dm", "Bb", "Gm", "A", "Gm", "A",  "Dm", "Dm"};
const std::vector<std::string> kMiddleChords = {"Gm", "A", "Bb", "A", "Gm", "A", "Bb C#dim", "A"};
const std::vector<std::string> kReturnChords = {"Dm", "Bb", "Gm", "A", "Dm", "Eb", "A", "A"};

constexpr const char* kThemeHead =
    "d5/3> e5/1 f5/4 a5/4 g#5/2 a5/2 "
    "bb5/6> a5/2 f5/4 d5/4 "
    "g5/4> bb5/4 d6/4 c6/2 bb5/2 "
    "a5/8> g5/2 f5/2 e5/2 c#5/2";
constexpr const char* kThemeAnswer =
    "d5/3> e5/1 f5/4 a5/4 d6/4 "
    "d6/6> c6/2 bb5/4 f5/4 "
    "g5/4> bb5/4 eb6/6 d6/2 "
    "c#6/8> a5/4 e5/4";
constexpr const char* kThemeClose =
    "g5/6> a5/2 bb5/4 d6/4 "
    "c#6/6> d6/2 e6/4 c#6/4 "
    "d6/12> r/4 "
    "r/8 a5/2 f5/2 d5/2 a4/2";
constexpr const char* kMiddleLine =
    "g5/16> a5/16> bb5/16> a5/16> g5/16> a5/16> bb5/8> c#6/8> a5/16>";
constexpr const char* kReturnEnd =
    "d5/3> e5/1 f5/4 a5/4 d6/4 "
    "eb6/6> d6/2 bb5/4 g5/4 "
    "a5/4> c#6/4 e6/8 "
    "c#6/4> a5/4 e5/4 c#5/4";

void Lead(SmfTrack& lead, SmfTrack& brass) {
  MelodyBars(lead, kLead, kTheme, 4, kThemeHead, 96);
  MelodyBars(lead, kLead, kTheme + 4, 4, kThemeAnswer, 96);
  MelodyBars(lead, kLead, kTheme + 8, 4, kThemeHead, 100);
  MelodyBars(lead, kLead, kTheme + 12, 4, kThemeClose, 100);
  MelodyBars(lead, kLead, kMiddle, 8, kMiddleLine, 84);
  MelodyBars(lead, kLead, kReturn, 4, kThemeHead, 102);
  MelodyBars(lead, kLead, kReturn + 4, 4, kReturnEnd, 102);
  // The brass doubles the second time round, an octave below.
  MelodyBars(brass, kBrass, kTheme + 8, 4, kThemeHead, 84, -12);
  MelodyBars(brass, kBrass, kTheme + 12, 4, kThemeClose, 84, -12);
  MelodyBars(brass, kBrass, kReturn, 4, kThemeHead, 88, -12);
  MelodyBars(brass, kBrass, kReturn + 4, 4, kReturnEnd, 88, -12);
}

void Harmony(SmfTrack& bass, SmfTrack& strings, SmfTrack& brass, SmfTrack& timpani) {
  const struct {
    int32_t bar;
    const std::vector<std::string>* chords;
  } sections[] = {{kIntro, &kIntroChords},
                  {kTheme, &kThemeChords},
                  {kMiddle, &kMiddleChords},
                  {kReturn, &kReturnChords}};
  for (const auto& s : sections) {
    const std::vector<ChordSpan> spans = Timeline(s.bar, *s.chords);
    if (s.bar == kMiddle) {
      // Half time: the bass holds on the beat, brass and timpani push the off-beats.
      Bass(bass, kBass, spans, "R..RR...", 33, 96);
      Stabs(brass, kBrass, spans, "X..x..x.X...x.x.", 55, 90);
      Bass(timpani, kTimpani, spans, "R...R..r", 38, 96);
      Arpeggio(strings, kStrings, spans, "0000111100002222", 50, 84);
    } else {
      Bass(bass, kBass, spans, "RrrOrrRrRrrOrrFr", 33, 86, 1);
      Arpeggio(strings, kStrings, spans, "0102010201020103", 57, 80);
    }
    if (s.bar == kIntro)
      Stabs(brass, kBrass, Timeline(s.bar + 3, {"A"}), "X.....X.....X...", 55, 86);
  }
  Stabs(brass, kBrass, Timeline(kIntro + 7, {"A"}), "X..X..X.X.X.X...", 55, 90);
}

void Drums(SmfTrack& d) {
  using namespace drum;
  for (int32_t b = kIntro; b < kTheme; ++b) {
    DrumBar(d, b, {{kKick, "X.x.X.x.X.x.X.x."}, {kClosedHat, "xoxoxoxoxoxoxoxo"}});
    if (b >= 4) DrumBar(d, b, {{kSnare, "....X.......X..."}});
  }
  DrumBar(d, kIntro, {{kCrash, "X..............."}});
  DrumBar(d, kTheme - 1, {{kSnare, "............xxXX"}});
  for (int32_t b = kTheme; b < kMiddle; ++b) {
    DrumBar(d, b,
            {{kKick, "X..xX..xX..xX.x."},
             {kSnare, "....X.......X..o"},
             {kClosedHat, "x.x.x.x.x.x.x.x."}});
    if ((b - kTheme) % 4 == 0) DrumBar(d, b, {{kCrash, "X..............."}});
  }
  for (int32_t b = kMiddle; b < kReturn; ++b) {
    DrumBar(d, b,
            {{kKick, "X.......X.x....."},
             {kSnare, "........X......."},
             {kMidTom, "..x...x.....x..."},
             {kLowTom, "...........x..xx"},
             {kRide, "x...x...x...x..."}});
  }
  DrumBar(d, kReturn - 1, {{kSnare, "........xxxxXXXX"}});
  for (int32_t b = kReturn; b < kBars; ++b) {
    DrumBar(d, b,
            {{kKick, "X.x.X.x.X.x.X.x."},
             {kSnare, "....X.......X..."},
             {kClosedHat, "xoxoxoxoxoxoxoxo"}});
    if ((b - kReturn) % 4 == 0) DrumBar(d, b, {{kCrash, "X..............."}});
  }
  DrumBar(d, kBars - 1, {{kHighTom, "............xx.."}, {kLowTom, "..............xX"}});
}

}  // namespace

std::vector<uint8_t> ComposeOdn202() {
  Song song("odn202", 160, 123);
  SmfTrack& lead = song.Part({"Guitar lead", kLead, 30, 127, 64, 36, 10});
  SmfTrack& brass = song.Part({"Brass section", kBrass, 61, 120, 48, 50, 20});
  SmfTrack& bass = song.Part({"Synth bass", kBass, 39, 85, 64, 10, 0});
  SmfTrack& strings = song.Part({"Violin", kStrings, 40, 127, 84, 60, 20});
  SmfTrack& timpani = song.Part({"Timpani", kTimpani, 47, 120, 64, 50, 0});
  SmfTrack& drums = song.Part({"Drums", kDrumChannel, 0, 110, 64, 30, 0});
  Lead(lead, brass);
  Harmony(bass, strings, brass, timpani);
  Drums(drums);
  return song.Encode(kBars);
}

}  // namespace music
