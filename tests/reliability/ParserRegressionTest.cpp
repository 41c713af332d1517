// Inputs the fuzz targets found, each kept under tests/reliability/inputs/ and checked for the
// property that failed on it; and broken sound and music files handed to what reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "FaultKit.h"
#include "audio/MusicPlayer.h"
#include "audio/Smf.h"
#include "files/IniFile.h"
#include "frontends/headless/HeadlessRun.h"
#include "shell/Replays.h"

namespace xelto {
namespace {

using namespace xelto::test;

const fs::path kInputs = fs::path(XELTO_SOURCE_DIR) / "tests/reliability/inputs";

// ---- Settings: writing the hi score changes no other key -----------------------------------

constexpr std::array<std::pair<const char*, const char*>, 8> kOtherKeys = {{
    {"disp", "fullscreen"},
    {"disp", "scale"},
    {"button", "shot"},
    {"button", "dash"},
    {"env", "60fps"},
    {"env", "60fps2"},
    {"env", "gamelv"},
    {"env", "testflg"},
}};

void ExpectOnlyHisChanges(const std::string& text, const std::string& what) {
  const std::string written = IniFile::WithValue(text, "env", "his", "-16777216");
  const IniFile a = IniFile::FromText("", text), b = IniFile::FromText("", written);
  EXPECT_EQ(b.ReadString("env", "his", "?"), "-16777216") << what;
  for (const auto& [section, key] : kOtherKeys) {
    EXPECT_EQ(b.ReadString(section, key, "?"), a.ReadString(section, key, "?"))
        << what << ": " << section << "/" << key;
  }
}

// A last line that ends in a lone CR: the CR was read as part of the value, and appending the hi
// score after it turned it into a CR LF, which changed the value read back.
TEST(IniRegression, LoneCrAtTheEndIsALineEnd) {
  EXPECT_EQ(IniFile::FromText("", "[env]\n60fps=off\r").ReadString("env", "60fps", ""), "off");
  EXPECT_EQ(IniFile::WithValue("[env]\n60fps=off\r", "env", "his", "5"),
            "[env]\n60fps=off\r\nhis=5");
  EXPECT_EQ(IniFile::WithValue("[disp]\nscale=2\r", "env", "his", "5"),
            "[disp]\nscale=2\r\n[env]\nhis=5\n");
  EXPECT_EQ(IniFile::WithValue("[env]\nhis=1\r", "env", "his", "5"), "[env]\nhis=5\r");
  for (const char* text : {"[env]\n60fps=off\r", "[env]\r\n60fps=on\r", "[disp]\nscale=3\r",
                           "[env]\ngamelv=2\r\r", "\r"}) {
    ExpectOnlyHisChanges(text, text);
  }
}

TEST(IniRegression, FoundInputs) {
  int found = 0;
  for (const auto& e : fs::directory_iterator(kInputs)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ini-", 0) != 0) continue;
    ++found;
    // The fuzz target's first four bytes choose the hi score; the rest is the file.
    ExpectOnlyHisChanges(Slurp(e.path()).substr(4), name);
  }
  EXPECT_GE(found, 1);
}

// ---- Replays: a replay that is read is one the writer would write ----------------------------

// Two hash lines after the same frame were read, and playback, which checks one per frame, then
// never checked another hash. The same for a hash line before the first frame.
TEST(ReplayRegression, OneHashLinePerFrameAfterTheFirst) {
  const std::string head =
      "XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0123456789abcdef\ndate x\nframes 300\n"
      "score 0\ncleared 0\nfinal 0123456789abcdef\ninput\n";
  std::string frames;
  for (int k = 0; k < 300; ++k) frames += "0 0 1\n";
  Replay r;
  std::string error;
  EXPECT_TRUE(ParseReplay(head + frames + "H 300 ab\nend\n", r, &error)) << error;
  EXPECT_FALSE(ParseReplay(head + frames + "H 300 ab\nH 300 cd\nend\n", r, &error));
  EXPECT_FALSE(ParseReplay(head + "H 0 ab\n" + frames + "H 300 ab\nend\n", r, &error));
}

// A date ending in CRs lost one of them each time it was written and read again.
TEST(ReplayRegression, DateIsPrintableText) {
  const std::string body =
      "\nframes 1\nscore 0\ncleared 0\nfinal 0123456789abcdef\ninput\n0 0 1\nend\n";
  const std::string head =
      "XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0123456789abcdef\ndate ";
  Replay r;
  std::string error;
  EXPECT_TRUE(ParseReplay(head + "2026-12-18T11:40:00Z" + body, r, &error)) << error;
  EXPECT_EQ(r.date, "2026-12-18T11:40:00Z");
  EXPECT_TRUE(ParseReplay(head + "2026-12-18T11:40:00Z\r" + body, r, &error)) << error;  // CR LF
  EXPECT_EQ(r.date, "2026-12-18T11:40:00Z");
  for (const char* bad : {"x\r\r", "\r\r", "a\tb", "\x7f"}) {
    EXPECT_FALSE(ParseReplay(head + bad + body, r, &error)) << bad;
  }
}

TEST(ReplayRegression, FoundInputsReadBackAsWritten) {
  int found = 0;
  for (const auto& e : fs::directory_iterator(kInputs)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("replay-", 0) != 0) continue;
    ++found;
    Replay r, again;
    std::string error;
    if (!ParseReplay(Slurp(e.path()), r, &error)) continue;  // refused: fine
    const std::string written = FormatReplay(r);
    ASSERT_TRUE(ParseReplay(written, again, &error)) << name << ": " << error;
    EXPECT_EQ(FormatReplay(again), written) << name;
    EXPECT_EQ(again.hashes, r.hashes) << name;
    EXPECT_EQ(again.input, r.input) << name;
  }
  EXPECT_GE(found, 1);
}

// ---- Broken MIDI files: refused with a reason, and the music goes on without that track ----

std::string SmallSong() {
  const std::string track = std::string("\x00\x90\x3c\x64\x60\x80\x3c\x40\x00\xff\x2f\x00", 12);
  return std::string("MThd\0\0\0\6\0\0\0\1\1\xe0", 14) + "MTrk" + std::string("\0\0\0", 3) +
         static_cast<char>(track.size()) + track;
}

TEST(BrokenMidi, RefusedWithAReason) {
  const std::string good = SmallSong();
  SmfSong song;
  std::string error;
  ASSERT_TRUE(ParseSmf({reinterpret_cast<const uint8_t*>(good.data()), good.size()}, song, error));
  ASSERT_EQ(song.events.size(), 2u);

  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"wrong header", "RIFF" + good.substr(4)},
      {"a WAV file", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)},
      {"header cut short", good.substr(0, 10)},
      {"format 2", good.substr(0, 9) + '\x02' + good.substr(10)},
      {"no tracks", good.substr(0, 11) + '\x00' + good.substr(12)},
      {"zero division", good.substr(0, 12) + std::string("\0\0", 2) + good.substr(14)},
  };
  // Every cut through the track.
  for (size_t n = 14; n < good.size() - 1; ++n)
    cases.emplace_back("cut at " + std::to_string(n), good.substr(0, n));
  for (const auto& [what, bytes] : cases) {
    error.clear();
    const bool ok =
        ParseSmf({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, song, error);
    // A cut after the last note but inside End-of-Track may still be a song; never garbage.
    if (ok) {
      EXPECT_LE(song.events.size(), 2u) << what;
      continue;
    }
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_TRUE(song.events.empty()) << what;
  }

  ScratchDir dir;
  Spit(dir / "empty.mid", "");
  error.clear();
  EXPECT_FALSE(LoadSmfFile((dir / "empty.mid").string(), song, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(LoadSmfFile((dir / "missing.mid").string(), song, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(LoadSmfFile(dir.path().string(), song, error));  // a folder
  EXPECT_FALSE(error.empty());
}

// An output that loads tracks the way the game's synthesizer does: through the MIDI parser.
class ParsingOutput final : public IMusicOutput {
 public:
  bool Available() override { return true; }
  bool Load(int32_t index, const std::string& path, std::string* why) override {
    SmfSong song;
    const bool ok = LoadSmfFile(path, song, *why);
    loaded[static_cast<size_t>(index)] = ok;
    return ok;
  }
  void Start(int32_t index, bool) override {
    started.push_back(index);
    playing = true;
  }
  void Stop() override { playing = false; }
  bool Playing() override { return playing; }
  void SetVolume(int32_t) override {}
  std::array<bool, 3> loaded{};
  std::vector<int32_t> started;
  bool playing = false;
};

TEST(BrokenMidi, ThatTrackIsSilentAndTheOthersPlay) {
  ScratchDir dir;
  Spit(dir / "odn201.mid", SmallSong());
  Spit(dir / "odn202.mid", SmallSong().substr(0, 20));  // cut short
  // odn203.mid is missing.
  ParsingOutput out;
  MusicPlayer player(out);
  constexpr std::array<const char*, 3> names = {"odn201", "odn202", "odn203"};
  testing::internal::CaptureStderr();
  player.LoadTracks(names, dir.path().string());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.loaded, (std::array<bool, 3>{true, false, false}));
  // One warning line for each track that did not load, naming it.
  const auto lines = LinesWith(said, "warning: music ");
  ASSERT_EQ(lines.size(), 2u) << said;
  EXPECT_NE(lines[0].find("odn202.mid"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("odn203.mid"), std::string::npos) << lines[1];
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;

  player.Play("odn202", true);
  EXPECT_EQ(player.state(), MusicPlayer::State::Idle);
  player.Play("odn201", true);
  EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
  player.Stop(2);
  player.Play("odn203", false);  // remembered during the fade, then nothing to play
  for (int i = 0; i < 400; ++i) player.Tick();
  EXPECT_EQ(player.state(), MusicPlayer::State::Idle);
  EXPECT_EQ(out.started, std::vector<int32_t>{0});
}

// The whole program with one damaged and one missing track: it starts, plays a game with the
// track that loaded, and says once for each of the others that it is not loaded.
TEST(BrokenMidi, TheGameGoesOnWithoutThatTrack) {
  ScratchDir dir;
  const fs::path game = dir / "game";
  fs::create_directories(game / "data");
  Spit(game / "data/stage01.dat", "0,1002,0,0,0,0,0\n");  // the stage starts the damaged track
  Spit(game / "Xelto.ini", "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n");
  Spit(game / "odn201.mid", SmallSong());
  Spit(game / "odn202.mid", SmallSong().substr(0, 25));
  const ChildResult r = RunChild({}, [&] {
    if (::chdir(game.c_str()) != 0) return 3;
    HeadlessRun run((game / "Xelto.ini").string());
    if (!run.Start()) return 2;
    for (int f = 0; f < 60; ++f) run.Step({{0, 0, f == 1 ? 1u : 0u}, {}});
    const bool playing = run.World().state == kStateStart;
    run.Finish();
    return playing ? 0 : 4;
  });
  EXPECT_EQ(r.status, 0) << r.stderrText;
  const auto lines = LinesWith(r.stderrText, "warning: music ");
  ASSERT_EQ(lines.size(), 2u) << r.stderrText;
  EXPECT_NE(lines[0].find("odn202.mid"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("odn203.mid"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace xelto
