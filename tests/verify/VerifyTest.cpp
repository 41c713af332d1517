// The verifier against the built game's data: what it proves of a whole clear, every way a
// replay can be tampered with, the replays of the first format, and every way a game can start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/headless/HeadlessRun.h"
#include "practice/Practice.h"
#include "verify/Verify.h"

namespace xelto {
namespace {

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

const Verifier& TheVerifier() {
  static const Verifier v = [] {
    std::string error;
    auto opened = Verifier::Open(".", &error);
    EXPECT_TRUE(opened) << error;
    return *opened;
  }();
  return v;
}

// The committed rank-3 clear as this build records it (the attract mode's demo).
const std::string& Clear() {
  static const std::string text = ReadText("data/demo.xrp");
  return text;
}

// `text` with its header or hash line that begins with `from` replaced by `to`, or removed.
std::string WithLine(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find("\n" + from) + 1;
  return text.replace(at, text.find('\n', at) - at, to);
}
std::string WithoutLine(std::string text, const std::string& from) {
  const size_t at = text.find("\n" + from) + 1;
  return text.erase(at, text.find('\n', at) + 1 - at);
}

std::string Ini(int32_t rank, int32_t shot = 0, int32_t dash = 1) {
  return "[button]\nshot=" + std::to_string(shot) + "\ndash=" + std::to_string(dash) +
         "\n[env]\nhis=0\ngamelv=" + std::to_string(rank) + "\n";
}

// A settings file of its own for a headless run, removed at the end.
struct TempIni {
  explicit TempIni(const std::string& text) {
    static int n = 0;
    path = std::filesystem::temp_directory_path() /
           ("xelto-verify-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".ini");
    std::ofstream(path) << text;
  }
  ~TempIni() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

// A short practice game from the stage's beginning, recorded as practice records it.
std::string PracticeReplay() {
  TempIni ini(Ini(1));
  HeadlessRun run(ini.path.string());
  EXPECT_TRUE(run.Start());
  PracticeSession practice(run.Session());
  std::string error;
  EXPECT_TRUE(practice.Begin({.start = 0, .rank = 5}, &error)) << error;
  for (int k = 0; k < 650; ++k) practice.Frame({{k % 40 < 20 ? 1 : -1, 0, 1}, {}}, {});
  std::string text = FormatReplay(practice.Record());
  practice.Leave();
  run.Session().End();
  return text;
}

TEST(Verify, AClearIsProvenWithWhatItsRePlayReached) {
  const Verdict v = TheVerifier().Verify(Clear());
  ASSERT_TRUE(v.ok()) << v.reason;
  EXPECT_EQ(v.version, kReplayVersion);
  EXPECT_EQ(v.rules, Verifier::Rules());
  EXPECT_EQ(v.stage, TheVerifier().StageFingerprint());
  EXPECT_EQ(v.rank, 3);
  EXPECT_EQ(v.frames, 11435);
  EXPECT_EQ(v.score, 103900);
  EXPECT_TRUE(v.cleared);
  EXPECT_FALSE(v.practice);
  EXPECT_GT(v.fireFrames, 1000);
  EXPECT_GT(v.directionChanges, 100);
  const std::string json = v.Json();
  for (const char* field : {"\"version\":2", "\"rules\":1", "\"rank\":3", "\"seed\":0",
                            "\"practice\":false", "\"frames\":11435", "\"score\":103900",
                            "\"cleared\":true", "\"final\":\"", "\"checkpoints\":\"",
                            "\"input\":{\"fire_frames\":", "\"direction_changes\":", "\"ok\":true",
                            "\"reason\":\"\""}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
  }
}

// Every way to tamper with a replay is refused, each with its own reason; what the file claims
// never reaches the verdict.
TEST(Verify, TamperedReplaysAreRefusedEachWithItsReason) {
  using O = Verdict::Outcome;
  const std::string& clear = Clear();
  const std::string practice = PracticeReplay();
  ASSERT_TRUE(TheVerifier().Verify(practice).ok()) << TheVerifier().Verify(practice).reason;
  Replay edited;
  std::string error;
  ASSERT_TRUE(ParseReplay(clear, edited, &error)) << error;
  edited.input.Set(150, {{1, 1, 0}, {}});
  const std::string changedInput = FormatReplay(edited);
  std::string longGame = WithLine(clear, "frames ", "frames 2000001");
  const struct {
    const char* what;
    std::string text;
    O outcome;
    const char* reason;
  } cases[] = {
      {"score edited", WithLine(clear, "score ", "score 999999"), O::kRefused,
       "score: the replay claims 999999, the re-played game reaches 103900"},
      {"cleared edited", WithLine(clear, "cleared ", "cleared 0"), O::kRefused,
       "cleared: the replay claims 0, the re-played game reaches 1"},
      {"rank edited", WithLine(clear, "rank ", "rank 4"), O::kRefused,
       "rank: the replay claims 4, the re-played game reaches 3"},
      {"title's rank edited", WithLine(clear, "title ", "title 4 0"), O::kRefused,
       "rank: the replay claims 3, the re-played game reaches 4"},
      {"seed edited", WithLine(clear, "seed ", "seed 7"), O::kRefused,
       "replay out of sync at frame 300"},
      {"an input line changed", changedInput, O::kRefused, "replay out of sync at frame 300"},
      {"an H line removed", WithoutLine(clear, "H 600 "), O::kUnreadable,
       "no state hash after frame 600"},
      {"an H line changed", WithLine(clear, "H 900 ", "H 900 0123456789abcdef"), O::kRefused,
       "replay out of sync at frame 900"},
      {"cut short", clear.substr(0, clear.rfind('\n', clear.size() / 2) + 1), O::kUnreadable,
       "the file is cut short (no end line)"},
      {"practice start point out of range",
       WithLine(practice, "practice ", "practice 9 3 1 2 1 0 0"), O::kRefused,
       "the practice replay's start: no such start point"},
      {"practice lives out of range", WithLine(practice, "practice ", "practice 0 10 1 2 1 0 0"),
       O::kUnreadable, "bad value for practice"},
      {"practice weapon out of range", WithLine(practice, "practice ", "practice 0 3 4 2 1 0 0"),
       O::kUnreadable, "bad value for practice"},
      {"practice counts huge",
       WithLine(practice, "practice ", "practice 0 3 1 2 1 99999999999999999 0"), O::kUnreadable,
       "bad value for practice"},
      {"another stage", WithLine(clear, "stage ", "stage 0123456789abcdef"), O::kRefused,
       "the stage file differs from the one this replay was recorded with"},
      {"unknown rules", WithLine(clear, "rules ", "rules 2"), O::kRefused,
       "the replay was made by the game's rules version 2; this game plays version 1"},
      {"a future version", "XELTO-REPLAY 3" + clear.substr(clear.find('\n')), O::kUnreadable,
       "written by a newer version of the game (replay format 3; this one reads 1 to 2)"},
      {"2,000,001 frames", longGame, O::kUnreadable,
       "frames: 2000001 is over the limit of 2000000"},
      {"over the size limit", clear + std::string(33u << 20, '#'), O::kUnreadable,
       "the replay is larger than the limit of 33554432 bytes"},
      {"not a replay", "GIF89a", O::kUnreadable, "not a replay of this game"},
  };
  for (const auto& c : cases) {
    const Verdict v = TheVerifier().Verify(c.text);
    EXPECT_EQ(v.outcome, c.outcome) << c.what << ": " << v.reason;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
    if (v.outcome == O::kRefused && v.frames > 0) {
      EXPECT_LE(v.score, 103900) << c.what << ": the verdict's score is the re-played one";
    }
  }
}

// The replays of the first format, one for each way a game can start on the title screen: all
// are proven, those whose stick was held off centre included.
TEST(Verify, ReplaysOfTheFirstFormatAreProven) {
  const std::filesystem::path dir =
      std::filesystem::path(XELTO_SOURCE_DIR) / "tests/scenarios/replays-v1";
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".xrp") continue;
    ++count;
    const Verdict v = TheVerifier().Verify(ReadText(e.path()));
    EXPECT_TRUE(v.ok()) << e.path().filename() << ": " << v.reason;
    EXPECT_EQ(v.version, 1) << e.path().filename();
  }
  EXPECT_EQ(count, 9);
}

// The verdict is the same whichever thread asks, and as many at once as like.
TEST(Verify, ManyThreadsAtOnceAgree) {
  const Verdict one = TheVerifier().Verify(Clear());
  std::vector<Verdict> verdicts(4);
  std::vector<std::thread> threads;
  for (Verdict& v : verdicts) threads.emplace_back([&v] { v = TheVerifier().Verify(Clear()); });
  for (std::thread& t : threads) t.join();
  for (const Verdict& v : verdicts) {
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(v.final, one.final);
    EXPECT_EQ(v.Json(), one.Json());
  }
}

// ---------------------------------------------------------------------------------------------
// Every recorded game plays back: games started from every kind of title input, through the
// frame session as the window drives it, recorded, written, read and proven.

struct TitleStart {
  const char* what;
  int32_t rank;                   // the settings' rank
  std::vector<FrameInput> title;  // frames on the title screen before the start
  FrameInput start;               // the frame that starts the game
};

std::vector<TitleStart> TitleStarts() {
  const FrameInput none{};
  return {
      {"stick centred", 3, {}, {{0, 0, 1}, {}}},
      {"held up", 3, {}, {{0, -1, 1}, {}}},
      {"held down, dash", 3, {}, {{0, 1, 2}, {}}},
      {"held left at rank 1", 1, {}, {{-1, 0, 1}, {}}},
      {"held right at rank 99", 99, {}, {{1, 0, 1}, {}}},
      {"held left, a step", 50, {}, {{-1, 1, 1}, {}}},
      {"held right, a step", 3, {}, {{1, -1, 2}, {}}},
      {"fire later, after steps",
       5,
       {{{-1, 0, 0}, {}}, none, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}},
       {{0, 1, 1}, {}}},
      {"fire later, stick still held", 5, {{{1, 0, 0}, {}}, {{1, 0, 0}, {}}}, {{1, 0, 1}, {}}},
      {"Esc and a key first",
       7,
       {{{0, 0, 0}, {kKeyEscape}}, {{0, 0, 0}, {kKeySpace}}},
       {{1, 0, 1}, {}}},
      {"R first", 9, {{{0, 0, 0}, {kKeyR}}, {{0, -1, 0}, {}}}, {{0, -1, 1}, {}}},
      {"resumed from the pause by the starting frame's key",
       4,
       {{{0, 0, 0}, {kKeyEscape}}},
       {{0, 1, 1}, {kKeySpace}}},
  };
}

// Plays `frames` frames of input from `next` in a headless run; every game's replay goes to `kept`.
void PlayAndKeep(const std::string& ini, const std::function<FrameInput(int64_t)>& next,
                 int64_t frames, std::vector<std::string>& kept) {
  TempIni file(ini);
  SessionSetup setup{file.path.string()};
  setup.saveHiScore = false;
  setup.onReplay = [&kept](const Replay& r) { kept.push_back(FormatReplay(r)); };
  HeadlessRun run(std::move(setup));
  ASSERT_TRUE(run.Start());
  for (int64_t k = 1; k <= frames && run.Step(next(k)); ++k) {
  }
  run.Finish();
}

TEST(Verify, EveryTitleStartRecordsAReplayThatPlaysBack) {
  for (const TitleStart& t : TitleStarts()) {
    std::vector<std::string> kept;
    const int64_t title = static_cast<int64_t>(t.title.size());
    // After the start, 700 frames of play, then R.
    PlayAndKeep(
        Ini(t.rank),
        [&](int64_t k) -> FrameInput {
          if (k <= title) return t.title[static_cast<size_t>(k - 1)];
          if (k == title + 1) return t.start;
          if (k == title + 702) return {{}, {kKeyR}};
          if (k > title + 702) return {};
          return {{static_cast<int32_t>((k / 30) % 3 - 1), static_cast<int32_t>((k / 45) % 3 - 1),
                   k % 3 == 0 ? 0u : 1u},
                  {}};
        },
        title + 705, kept);
    ASSERT_EQ(kept.size(), 1u) << t.what;
    const Verdict v = TheVerifier().Verify(kept[0]);
    EXPECT_TRUE(v.ok()) << t.what << ": " << v.reason;
    EXPECT_GT(v.frames, 300) << t.what;
  }
}

// Random games: random settings (buttons, rank), random title frames with keys, Esc and R,
// several games in one run (the later ones with the seed the earlier left), each ending by R,
// a lost game or the program's end.
TEST(Verify, RandomlyStartedGamesAllPlayBack) {
  std::mt19937 rnd(24);
  int games = 0;
  for (int run = 0; run < 16; ++run) {
    const int32_t rank = static_cast<int32_t>(rnd() % 99) + 1;
    const int32_t shot = static_cast<int32_t>(rnd() % 4), dash = static_cast<int32_t>(rnd() % 4);
    std::vector<std::string> kept;
    PlayAndKeep(
        Ini(rank, shot, dash),
        [&](int64_t) -> FrameInput {
          FrameInput f;
          f.state = {static_cast<int32_t>(rnd() % 3) - 1, static_cast<int32_t>(rnd() % 3) - 1,
                     static_cast<uint32_t>(rnd() % 16)};
          if (rnd() % 10 == 0) f.state = {};
          const uint32_t roll = rnd() % 400;
          if (roll == 0) f.keys.push_back(kKeyR);
          if (roll == 1) f.keys = {kKeyEscape, kKeySpace};
          if (roll == 2) f.keys.push_back(kKeyEscape);
          if (roll == 3) f.keys.push_back(static_cast<uint16_t>(65 + rnd() % 26));
          return f;
        },
        2500, kept);
    for (const std::string& text : kept) {
      ++games;
      const Verdict v = TheVerifier().Verify(text);
      EXPECT_TRUE(v.ok()) << "run " << run << ": " << v.reason << "\n"
                          << text.substr(0, text.find("input"));
    }
  }
  EXPECT_GT(games, 30);
}

}  // namespace
}  // namespace xelto
