// The music player's three states: idle, playing, fading out with a remembered request.
#include <gtest/gtest.h>

#include "audio/MusicPlayer.h"

namespace xelto {
namespace {

// Runs the music player against a fake output that logs its load, start and stop calls as text, so
// a test can compare their exact order. Each test drives the player through Play, Stop and Tick,
// then checks both the log and the player's state. No real time passes: fades advance one Tick at
// a time, and the timer test passes in its own clock values. Volume goes to a field and not into
// the log, so the expected lists hold no volume steps.
struct FakeOutput final : IMusicOutput {
  bool available = true;
  std::vector<std::string> calls;
  bool playing = false;
  int32_t volume = -1;
  bool Available() override { return available; }
  bool Load(int32_t index, const std::string& path, std::string*) override {
    calls.push_back("load " + std::to_string(index) + " " + path);
    return path != "missing.mid";
  }
  void Start(int32_t index, bool repeat) override {
    calls.push_back("start " + std::to_string(index) + (repeat ? " loop" : " once"));
    playing = true;
  }
  void Stop() override {
    calls.push_back("stop");
    playing = false;
  }
  bool Playing() override { return playing; }
  void SetVolume(int32_t percent) override { volume = percent; }
};

constexpr const char* kTracks[] = {"odn201", "odn202", "odn203"};

// The output is declared before the player because members are built in that order and the
// player's constructor takes the output.
struct Player {
  FakeOutput out;
  MusicPlayer music{out};
  Player() {
    music.LoadTracks(kTracks, "");
    // Drops the load entries, so the tests' expected lists begin with the first start or stop.
    out.calls.clear();
  }
  // Ticks until the fade is over, which leaves the player Playing, not Idle, if a request was
  // waiting. The bound of 10000 turns an endless fade into a failed count instead of a hang.
  int TicksUntilIdle() {
    int n = 0;
    while (music.state() == MusicPlayer::State::Fading && n < 10000) {
      music.Tick();
      ++n;
    }
    return n;
  }
};

TEST(MusicPlayerTest, PlayStopsTheCurrentTrackAndStartsTheNew) {
  Player p;
  p.music.Play("odn201", true);
  p.music.Play("odn203", false);
  // The numbers are positions in kTracks: odn203 is the third name, so index 2.
  EXPECT_EQ(p.out.calls, (std::vector<std::string>{"start 0 loop", "stop", "start 2 once"}));
  EXPECT_EQ(p.out.volume, 100);
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Playing);
}

TEST(MusicPlayerTest, FadeOfTwoLastsTwoSecondsThenStops) {
  Player p;
  p.music.Play("odn201", true);
  p.music.Stop(2);
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Fading);
  EXPECT_EQ(p.TicksUntilIdle(), 200);  // 200 ticks of 10 ms
  EXPECT_EQ(p.out.calls.back(), "stop");
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Idle);
}

TEST(MusicPlayerTest, PlayDuringAFadeWaitsForItsEnd) {
  Player p;
  p.music.Play("odn201", true);
  p.music.Stop(2);
  p.music.Play("odn201", true);
  p.music.Play("odn202", true);  // a later request replaces the earlier one
  // Even a request for the track that is fading starts nothing yet.
  EXPECT_EQ(p.out.calls, (std::vector<std::string>{"start 0 loop"}));
  p.TicksUntilIdle();
  EXPECT_EQ(p.out.calls, (std::vector<std::string>{"start 0 loop", "stop", "start 1 loop"}));
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Playing);
}

TEST(MusicPlayerTest, StopDuringAFadeDropsTheRequestButTheFadeGoesOn) {
  Player p;
  p.music.Play("odn201", true);
  p.music.Stop(2);
  p.music.Play("odn202", true);
  p.music.Stop(0);
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Fading);
  p.TicksUntilIdle();
  EXPECT_EQ(p.out.calls, (std::vector<std::string>{"start 0 loop", "stop"}));
}

TEST(MusicPlayerTest, StopWithNothingPlayingDoesNothing) {
  Player p;
  p.music.Stop(0);
  p.music.Stop(2);
  EXPECT_TRUE(p.out.calls.empty());
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Idle);
  // A track played once that has ended counts as nothing playing.
  p.music.Play("odn203", false);
  // Lowering the flag by hand plays the part of a track running out. Nothing notifies the player,
  // so Stop has to ask the output.
  p.out.playing = false;
  p.music.Stop(2);
  EXPECT_EQ(p.music.state(), MusicPlayer::State::Idle);
}

TEST(MusicPlayerTest, UnloadedTracksAndAMissingLibraryPlayNothing) {
  FakeOutput out;
  MusicPlayer music(out);
  const char* tracks[] = {"odn201", "missing"};
  music.LoadTracks(tracks, "");
  out.calls.clear();
  music.Play("missing", true);
  music.Play("nosuch", true);
  EXPECT_TRUE(out.calls.empty());

  FakeOutput none;
  none.available = false;
  MusicPlayer off(none);
  off.LoadTracks(kTracks, "");
  off.Play("odn201", true);
  off.Stop(2);
  off.Tick();
  // This log was not cleared after LoadTracks, so it also proves that no load was tried.
  EXPECT_TRUE(none.calls.empty());
  EXPECT_FALSE(off.enabled());
}

TEST(TenMsTimer, OneTickPerTenMillisecondsAndNoFlood) {
  TenMsTimer t(1000);
  EXPECT_EQ(t.Due(1009), 0u);
  EXPECT_EQ(t.Due(1010), 1u);
  EXPECT_EQ(t.Due(1035), 2u);  // the 5 ms left over count toward the next tick
  EXPECT_EQ(t.Due(1040), 1u);
  EXPECT_EQ(t.Due(1040 + 5000), 10u);  // a 5 s stall: ten ticks, then on from now
  EXPECT_EQ(t.Due(1040 + 5009), 0u);
  EXPECT_EQ(t.Due(1040 + 5010), 1u);
  // Across the wrap of the millisecond counter.
  TenMsTimer w(0xFFFFFFF0u);
  // 16 ms up to the wrap and 4 ms after it make 20 ms, so two ticks.
  EXPECT_EQ(w.Due(0x00000004u), 2u);
}

}  // namespace
}  // namespace xelto
