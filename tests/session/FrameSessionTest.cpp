// The frame session: its one order of a frame plays the same game, and the same music, as the
// headless runner's old order (the music timer before the keys); a copy of its world is a save
// state that plays on the same from wherever it is put back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "verify/Verify.h"

namespace xelto {
namespace {

// The music output's calls, each with the frame it came in.
struct LoggingMusic final : IMusicOutput {
  const int64_t* frame = nullptr;
  std::vector<std::string> log;
  bool playing = false;
  void Note(const std::string& what) { log.push_back(std::to_string(*frame) + " " + what); }
  bool Available() override { return true; }
  bool Load(int32_t, const std::string&, std::string*) override { return true; }
  void Start(int32_t index, bool repeat) override {
    Note("start " + std::to_string(index) + (repeat ? " loop" : " once"));
    playing = true;
  }
  void Stop() override {
    Note("stop");
    playing = false;
  }
  bool Playing() override { return playing; }
  void SetVolume(int32_t percent) override { Note("volume " + std::to_string(percent)); }
};

// Headless devices with the logging music, and a trace kept in memory.
struct Machine {
  HeadlessDisplay display;
  ScriptedInput input;
  SilentSound sound;
  LoggingMusic music;
  FrameClock clock;
  StderrBox box{"test"};
  Platform platform{display, input, sound, music, clock, box};
  int64_t frame = 0;
  char* mem = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&mem, &size);
  TraceWriter trace{out};

  Machine() { music.frame = &frame; }
  ~Machine() {
    std::fclose(out);
    std::free(mem);
  }
  std::string Trace() {
    std::fflush(out);
    return std::string(mem, size);
  }
};

// The committed rank-3 clear (boss music, its fade and the clear's track), then a player who
// pauses, resumes and goes back to the title now and then.
std::vector<FrameInput> LongGameWithKeys() {
  std::vector<FrameInput> in;
  std::string error;
  EXPECT_TRUE(LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt",
                              in, &error))
      << error;
  uint32_t seed = 15;
  auto rand = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int k = 0; k < 4000; ++k) {
    FrameInput f{{static_cast<int32_t>(rand(3)) - 1, static_cast<int32_t>(rand(3)) - 1, rand(4)},
                 {}};
    const uint32_t roll = rand(1000);
    if (roll < 4) f.keys = {kKeyEscape};
    if (roll == 4) f.keys = {kKeyR};
    if (roll == 5) f.keys = {kKeyEscape, kKeySpace};
    in.push_back(f);
    if (roll < 4) in.push_back({{}, {kKeySpace}});
  }
  return in;
}

class Settings {
 public:
  Settings() {
    char name[] = "/tmp/xelto-session-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    const std::string text = test::DefaultIni(1);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  ~Settings() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(FrameSession, TakingTheKeysBeforeTheMusicTimerPlaysTheSameGameAndMusic) {
  const std::vector<FrameInput> input = LongGameWithKeys();
  Settings ini;

  // The headless runner's old order, on the main window's rules alone: clock, timer, keys, step.
  Machine old;
  GameShell frm(old.platform, ini.Path());
  frm.LoadMusic();
  ASSERT_TRUE(frm.Start());
  uint32_t lastTimer = 0;
  int64_t ran = 0;
  for (const FrameInput& in : input) {
    old.frame = ran + 1;
    old.clock.now = static_cast<uint32_t>(16 * old.frame);
    while (old.clock.now - lastTimer >= 10) {
      lastTimer += 10;
      frm.MusicTimer();
    }
    for (uint16_t key : in.keys) {
      frm.KeyDown(key);
      if (frm.Terminated()) break;
    }
    if (!frm.Running()) break;
    frm.Frame(in.state);
    ++ran;
    old.trace.Frame(old.frame, frm.World(), frm.Effects());
  }

  // The session's order: keys, input, timer, step.
  Machine now;
  FrameSession session(now.platform, SessionSetup{ini.Path()});
  ASSERT_TRUE(session.Start());
  for (const FrameInput& in : input) {
    now.frame = session.FramesRun() + 1;
    now.clock.now = static_cast<uint32_t>(16 * now.frame);
    if (!session.RunFrame(in)) break;
    now.trace.Frame(now.frame, session.World(), session.Calls());
  }

  EXPECT_GT(ran, 15000);
  EXPECT_EQ(session.FramesRun(), ran);
  EXPECT_TRUE(now.Trace() == old.Trace()) << "the traces differ";
  EXPECT_GT(old.music.log.size(), 100u) << "the music should have been started and faded";
  EXPECT_EQ(now.music.log, old.music.log);
}

TEST(FrameSession, AWorldPutBackPlaysOnAsBeforeFrameByFrame) {
  Settings ini;
  const std::vector<FrameInput> input = LongGameWithKeys();
  HeadlessRun run(ini.Path());
  ASSERT_TRUE(run.Start());
  for (size_t k = 0; k < 3000; ++k) ASSERT_TRUE(run.Step(input[k]));
  const WorldState saved = run.World();
  auto play = [&](std::vector<uint64_t>& pictures, std::vector<Effect>& calls) {
    for (size_t k = 3000; k < 3600; ++k) {
      ASSERT_TRUE(run.Step(input[k]));
      uint64_t h = 1469598103934665603ull;
      for (uint16_t px : run.Picture().px) h = (h ^ px) * 1099511628211ull;
      pictures.push_back(h);
      calls.insert(calls.end(), run.Calls().begin(), run.Calls().end());
    }
  };
  std::vector<uint64_t> first, again;
  std::vector<Effect> firstCalls, againCalls;
  play(first, firstCalls);
  run.World() = saved;
  play(again, againCalls);
  EXPECT_EQ(again, first);
  EXPECT_EQ(againCalls, firstCalls);
  EXPECT_FALSE(firstCalls.empty());
}

// A display whose present fails in one frame, as a driver's fault would.
struct FailingDisplay final : IDisplay {
  int64_t failAt = 0, presented = 0;
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override {}
  void Present(const BackBuffer&) override {
    if (++presented == failAt) throw std::runtime_error("the display is gone");
  }
  void HideCursor() override {}
};

struct KeptBox final : IMessageBox {
  std::vector<std::string> said;
  void Warning(std::string_view t) override { said.emplace_back(t); }
  void Error(std::string_view t) override { said.emplace_back(t); }
};

// A fault inside a frame ends that game cleanly: the reason is said, the replay ends with the
// last whole frame and is proven, the hi score is the last whole frame's, and the title screen
// comes back and plays on.
TEST(FrameSession, AFaultInsideAFrameEndsThatGameAndKeepsAReplayThatPlaysBack) {
  Settings ini;
  FailingDisplay display;
  display.failAt = 900;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  FrameClock clock;
  KeptBox box;
  Platform platform{display, input, sound, music, clock, box};
  std::vector<Replay> kept;
  SessionSetup setup{ini.Path()};
  setup.onReplay = [&kept](const Replay& r) { kept.push_back(r); };
  FrameSession session(platform, std::move(setup));
  ASSERT_TRUE(session.Start());
  const std::vector<FrameInput> clear = LongGameWithKeys();
  int32_t hiScore = 0;
  for (int64_t k = 1; k < 900; ++k) {
    clock.now = static_cast<uint32_t>(16 * k);
    ASSERT_TRUE(session.RunFrame(clear[static_cast<size_t>(k - 1)]));
    hiScore = session.World().hiScore;
  }
  ASSERT_TRUE(session.RunFrame(clear[899]));  // the frame that fails
  ASSERT_EQ(box.said.size(), 1u);
  EXPECT_EQ(box.said[0], "the game stopped at an error in frame 900: the display is gone");
  EXPECT_EQ(session.World().state, kStateTitle);
  EXPECT_EQ(session.World().hiScore, hiScore);
  EXPECT_TRUE(session.Running());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].frames, 899 - 4);  // the clear's game starts in its fifth frame
  std::string error;
  const auto verifier = Verifier::Open(".", &error);
  ASSERT_TRUE(verifier) << error;
  const Verdict v = verifier->Verify(FormatReplay(kept[0]));
  EXPECT_TRUE(v.ok()) << v.reason;
  EXPECT_EQ(v.score, kept[0].score);
  // The title screen plays on, and the next game is recorded as ever.
  for (int64_t k = 901; k < 1000; ++k) {
    clock.now = static_cast<uint32_t>(16 * k);
    ASSERT_TRUE(session.RunFrame(k == 920 ? FrameInput{{0, 0, 1}, {}} : FrameInput{}));
  }
  EXPECT_EQ(session.World().state, kStateStart);
  session.End();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(verifier->Verify(FormatReplay(kept[1])).ok());
}

}  // namespace
}  // namespace xelto
