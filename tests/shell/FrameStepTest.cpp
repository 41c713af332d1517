// The frame step's waits: the vertical blank before the present, and the 16 ms spin after it,
// measured on a clock that wraps at 2^32.
#include <gtest/gtest.h>

#include <deque>

#include "SimFixture.h"
#include "shell/GameShell.h"

namespace xelto {
namespace {

using test::DefaultIni;
using test::GameFolder;

// Records the order of the display's waits and presents, and hands out clock readings.
struct Recorder final : IDisplay, IClock {
  std::vector<std::string> events;
  std::deque<uint32_t> readings;  // what TimeGetTime returns, one per call
  uint32_t last = 0;

  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override { events.push_back("vblank"); }
  void Present(const BackBuffer&) override { events.push_back("present"); }
  void HideCursor() override {}
  uint32_t TimeGetTime() override {
    if (!readings.empty()) {
      last = readings.front();
      readings.pop_front();
    }
    events.push_back("clock " + std::to_string(last));
    return last;
  }
  uint32_t GetTickCount() override { return last; }
};

struct Frame {
  GameFolder folder;
  Recorder rec;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  StderrBox box{"test"};
  Platform platform{rec, input, sound, music, rec, box};
  std::unique_ptr<GameShell> frm;

  explicit Frame(const std::string& env) {
    folder.Write("Xelto.ini", DefaultIni(1, env));
    folder.Write("data/stage01.dat", "");
    frm = std::make_unique<GameShell>(platform, folder.Path("Xelto.ini").string());
    frm->LoadMusic();
    EXPECT_TRUE(frm->Start());
    rec.events.clear();
  }
};

TEST(FrameStep, WithoutSwitchesOnlyThePresentPaces) {
  Frame f("");
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events, (std::vector<std::string>{"present"}));
}

TEST(FrameStep, VerticalBlankWaitComesBeforeThePresent) {
  Frame f("60fps2=on\n");
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events, (std::vector<std::string>{"vblank", "present"}));
}

TEST(FrameStep, TheSpinEndsSixteenMillisecondsAfterTheLastMark) {
  Frame f("60fps=on\n");
  // The first frame finds the mark at 0 and 20 ms passed: no wait, then a fresh reading.
  f.rec.readings = {20, 25};
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events, (std::vector<std::string>{"present", "clock 20", "clock 25"}));
  EXPECT_EQ(f.frm->World().lastPaceTick, 25u);
  // The next frame spins until 41 (16 after 25).
  f.rec.events.clear();
  f.rec.readings = {30, 35, 40, 41, 42};
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events, (std::vector<std::string>{"present", "clock 30", "clock 35", "clock 40",
                                                    "clock 41", "clock 42"}));
  EXPECT_EQ(f.frm->World().lastPaceTick, 42u);
}

TEST(FrameStep, TheSpinSurvivesTheWrapOfTheMillisecondCounter) {
  Frame f("60fps=on\n");
  f.frm->World().lastPaceTick = 0xFFFFFFF8u;  // 8 ms before the wrap
  f.rec.readings = {0xFFFFFFFEu, 3, 7, 8, 9};
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events, (std::vector<std::string>{"present", "clock 4294967294", "clock 3",
                                                    "clock 7", "clock 8", "clock 9"}));
  EXPECT_EQ(f.frm->World().lastPaceTick, 9u);
}

TEST(FrameStep, BothSwitchesWaitBeforeAndAfter) {
  Frame f("60fps=on\n60fps2=on\n");
  f.rec.readings = {100, 100};
  f.frm->Frame({});
  EXPECT_EQ(f.rec.events,
            (std::vector<std::string>{"vblank", "present", "clock 100", "clock 100"}));
}

}  // namespace
}  // namespace xelto
