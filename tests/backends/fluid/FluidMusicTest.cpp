// The FluidSynth music output, rendered offline into memory (Render is what the audio thread
// calls): levels, the end of a track played once, looping, stop, volume, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "backends/fluid/FluidMusic.h"

namespace xelto {
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kCallback = 512;  // frames per audio callback, as the mixer asks for them

// The small soundfont loads in a fraction of the time; the behaviour does not depend on the font.
std::string TestFont() {
  const std::string small = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  return std::filesystem::exists(small) ? small : DefaultSoundFont();
}

std::string GameFile(const std::string& name) { return std::string(XELTO_GAME_DIR) + "/" + name; }

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// One second at 120 beats per minute: a square-lead C5 for the whole second.
std::vector<uint8_t> OneSecondNote() {
  return {'M',  'T',  'h',  'd', 0, 0, 0, 6,  0, 0, 0, 1, 0x01, 0xE0,  //
          'M',  'T',  'r',  'k', 0, 0, 0, 16,                          //
          0x00, 0xC0, 80,                                              // program: square lead
          0x00, 0x90, 72,   110,                                       //
          0x87, 0x40, 0x80, 72,  0,                                    // tick 960: off
          0x00, 0xFF, 0x2F, 0x00};
}

struct Levels {
  double rmsDb = -200.0;
  double peakDb = -200.0;
};

Levels Measure(const std::vector<int16_t>& s, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
  toFrame = std::min(toFrame, s.size() / 2);
  double sum = 0.0;
  int32_t peak = 0;
  for (size_t i = 2 * fromFrame; i < 2 * toFrame; ++i) {
    sum += static_cast<double>(s[i]) * s[i];
    peak = std::max(peak, std::abs(static_cast<int32_t>(s[i])));
  }
  Levels l;
  if (toFrame > fromFrame && sum > 0)
    l.rmsDb = 10.0 * std::log10(sum / (2.0 * (toFrame - fromFrame)) / (32768.0 * 32768.0));
  if (peak > 0) l.peakDb = 20.0 * std::log10(peak / 32768.0);
  return l;
}

// Renders in callback-sized pieces, as the audio thread would.
std::vector<int16_t> RenderSeconds(FluidMusicOutput& out, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> s(2 * frames);
  for (size_t at = 0; at < frames; at += kCallback) {
    out.Render(s.data() + 2 * at, static_cast<int>(std::min<size_t>(kCallback, frames - at)));
  }
  return s;
}

class FluidTest : public testing::Test {
 protected:
  void SetUp() override {
    if (TestFont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  }
};

TEST_F(FluidTest, StartUpDoesNotWaitForTheSoundFontAndAnEarlyStartIsKept) {
  // The large font takes a tenth of a second or more to load: it cannot be in yet when the
  // constructor has only started the loading. (The small one may be in before the check.)
  const std::string font = DefaultSoundFont();
  FluidMusicOutput out(font, kRate);
  if (std::filesystem::file_size(font) > 50'000'000) {
    EXPECT_FALSE(out.WaitUntilReady(std::chrono::milliseconds(0)))
        << "the constructor waited for the soundfont";
  }
  ASSERT_TRUE(out.Available());
  ASSERT_TRUE(out.Load(0, WriteTemp("one_note.mid", OneSecondNote())));
  out.Start(0, false);
  EXPECT_TRUE(out.Playing());
  RenderSeconds(out, 0.01);  // probably before the font is in: silence, the start waits
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  const std::vector<int16_t> s = RenderSeconds(out, 0.5);
  EXPECT_GT(Measure(s).rmsDb, -45.0) << "the track starts once the font is loaded";
  EXPECT_TRUE(out.Playing());
}

// The tracks are loaded before the font is read, which then keeps only the samples their notes
// can sound: a track sounds sample for sample as with the whole font. A track loaded later that
// wants a sample left out has the font read again, whole, and sounds the same too. (What a track
// leaves in the reverb reaches into the next one: both outputs play the same tracks in turn.)
TEST_F(FluidTest, OnlyTheSamplesTheTracksSoundAreReadAndTheTracksSoundTheSame) {
  auto render = [](FluidMusicOutput& out, int32_t index) {
    out.Start(index, false);
    return RenderSeconds(out, 2.0);
  };
  const std::string fanfare = GameFile("odn203.mid");
  const std::string note = WriteTemp("one_note_plan.mid", OneSecondNote());
  FluidMusicOutput whole(TestFont(), kRate);
  ASSERT_TRUE(whole.WaitUntilReady(std::chrono::seconds(30)));
  ASSERT_TRUE(whole.Load(0, fanfare));
  ASSERT_TRUE(whole.Load(1, note));
  EXPECT_EQ(whole.SamplesLeftOut(), 0u) << "no track was known when the font was read";
  const std::vector<int16_t> fanfareWhole = render(whole, 0), noteWhole = render(whole, 1);
  const std::vector<int16_t> againWhole = render(whole, 0);
  ASSERT_GT(Measure(fanfareWhole).rmsDb, -45.0);
  ASSERT_GT(Measure(noteWhole).rmsDb, -45.0);

  FluidMusicOutput planned(TestFont(), kRate);
  ASSERT_TRUE(planned.Load(0, fanfare));
  ASSERT_TRUE(planned.WaitUntilReady(std::chrono::seconds(30)));
  EXPECT_GT(planned.SamplesLeftOut(), 0u);
  EXPECT_EQ(render(planned, 0), fanfareWhole);

  // The square lead is no instrument of the fanfare.
  ASSERT_TRUE(planned.Load(1, note));
  ASSERT_TRUE(planned.WaitUntilReady(std::chrono::seconds(30)));
  EXPECT_EQ(planned.SamplesLeftOut(), 0u) << "the font was not read again whole";
  EXPECT_EQ(render(planned, 1), noteWhole);
  EXPECT_EQ(render(planned, 0), againWhole);
}

TEST_F(FluidTest, FanfareSoundsWithoutClippingAndEndsByItself) {
  FluidMusicOutput out(TestFont(), kRate);
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  ASSERT_TRUE(out.Load(2, GameFile("odn203.mid")));
  const double length = out.TrackSeconds(2);
  out.Start(2, false);
  std::vector<int16_t> all;
  double playedFor = 0.0;
  while (out.Playing() && playedFor < 30.0) {
    const std::vector<int16_t> piece = RenderSeconds(out, 0.1);
    all.insert(all.end(), piece.begin(), piece.end());
    playedFor += 0.1;
  }
  EXPECT_GE(playedFor, length);
  EXPECT_LE(playedFor, length + 2.5) << "Playing() goes false shortly after the last note";
  const Levels l = Measure(all);
  EXPECT_GT(l.rmsDb, -40.0);
  EXPECT_LT(l.peakDb, -4.0) << "headroom for the effects mixed over the music";
  EXPECT_FALSE(out.Playing());
}

TEST_F(FluidTest, RepeatLoopsAndOnceEnds) {
  FluidMusicOutput out(TestFont(), kRate);
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  ASSERT_TRUE(out.Load(0, WriteTemp("one_note.mid", OneSecondNote())));
  EXPECT_DOUBLE_EQ(out.TrackSeconds(0), 1.0);

  out.Start(0, true);
  const std::vector<int16_t> looped = RenderSeconds(out, 3.5);
  EXPECT_TRUE(out.Playing());
  // Each pass strikes the note again at its start.
  for (double pass : {0.0, 1.0, 2.0, 3.0}) {
    const size_t from = static_cast<size_t>((pass + 0.05) * kRate);
    EXPECT_GT(Measure(looped, from, from + kRate / 5).rmsDb, -45.0) << "pass at " << pass << " s";
  }

  out.Start(0, false);
  RenderSeconds(out, 0.9);
  EXPECT_TRUE(out.Playing());
  RenderSeconds(out, 2.0);
  EXPECT_FALSE(out.Playing());
  EXPECT_LT(Measure(RenderSeconds(out, 0.2)).peakDb, -60.0) << "silence after the end";
}

TEST_F(FluidTest, StopSilencesWithinOneCallback) {
  FluidMusicOutput out(TestFont(), kRate);
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  ASSERT_TRUE(out.Load(0, GameFile("odn201.mid")));
  out.Start(0, true);
  EXPECT_GT(Measure(RenderSeconds(out, 2.0)).rmsDb, -40.0);
  out.Stop();
  EXPECT_FALSE(out.Playing());
  std::vector<int16_t> first(2 * kCallback);
  out.Render(first.data(), kCallback);
  EXPECT_LT(Measure(RenderSeconds(out, 0.2)).peakDb, -60.0);
}

TEST_F(FluidTest, VolumeScalesTheOutput) {
  FluidMusicOutput out(TestFont(), kRate);
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  ASSERT_TRUE(out.Load(0, GameFile("odn201.mid")));
  const auto rmsOfSecondHalf = [&](int32_t volume) {
    out.SetVolume(volume);
    out.Start(0, true);
    return Measure(RenderSeconds(out, 2.0), kRate, 2 * kRate).rmsDb;
  };
  const double full = rmsOfSecondHalf(100);
  const double half = rmsOfSecondHalf(50);
  EXPECT_NEAR(full - half, 12.0, 2.0) << "half volume is a quarter of the amplitude";
  EXPECT_EQ(rmsOfSecondHalf(0), -200.0);
}

TEST_F(FluidTest, BadMidiFilesAreRefused) {
  FluidMusicOutput out(TestFont(), kRate);
  std::ifstream good(GameFile("odn201.mid"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(good)),
                                   std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  const std::vector<uint8_t> cut(bytes.begin(),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  EXPECT_FALSE(out.Load(0, WriteTemp("cut.mid", cut)));
  EXPECT_FALSE(out.Load(0, WriteTemp("garbage.mid", {'h', 'e', 'l', 'l', 'o'})));
  EXPECT_FALSE(out.Load(0, "/nonexistent/odn201.mid"));
  EXPECT_FALSE(out.Load(FluidMusicOutput::kTrackCount, GameFile("odn201.mid")));
  EXPECT_FALSE(out.Load(-1, GameFile("odn201.mid")));
  // A track that never loaded does not start.
  out.Start(0, true);
  EXPECT_FALSE(out.Playing());
  EXPECT_TRUE(out.Load(0, GameFile("odn201.mid")));
}

// The game thread commands while the audio thread renders, as in the game; the thread sanitizer
// build checks that the two never touch the same state unguarded.
TEST_F(FluidTest, CommandsFromTheGameThreadWhileTheAudioThreadRenders) {
  FluidMusicOutput out(TestFont(), kRate);
  ASSERT_TRUE(out.Load(0, GameFile("odn201.mid")));
  ASSERT_TRUE(out.Load(2, GameFile("odn203.mid")));
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<int16_t> block(2 * kCallback);
    while (!done) out.Render(block.data(), kCallback);
  });
  for (int32_t i = 0; i < 200; ++i) {
    if (i % 50 == 0) out.Start(i % 100 == 0 ? 0 : 2, i % 100 == 0);
    out.SetVolume(100 - i / 2);
    if (i % 70 == 69) out.Stop();
    (void)out.Playing();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  done = true;
  audio.join();
  ASSERT_TRUE(out.WaitUntilReady(std::chrono::seconds(30)));
  out.Start(0, true);
  out.SetVolume(100);
  EXPECT_GT(Measure(RenderSeconds(out, 1.0)).rmsDb, -45.0);
}

TEST(FluidUnavailable, MissingOrForeignSoundFontMakesEverythingANoOp) {
  for (const std::string& font :
       {std::string("/nonexistent/font.sf2"), GameFile("odn201.mid"), std::string()}) {
    SCOPED_TRACE(font);
    FluidMusicOutput out(font, kRate);
    EXPECT_FALSE(out.Available());
    EXPECT_FALSE(out.Load(0, GameFile("odn201.mid")));
    out.Start(0, true);
    EXPECT_FALSE(out.Playing());
    out.SetVolume(50);
    out.Stop();
    std::vector<int16_t> s(2 * kCallback, 1234);
    out.Render(s.data(), kCallback);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return v == 0; }));
    EXPECT_FALSE(out.WaitUntilReady(std::chrono::milliseconds(10)));
  }
}

// A pipe, a device or a folder named as the soundfont: passed over at once with its reason (the
// header check used to wait for a writer for ever); a missing font says nothing.
TEST(FluidUnavailable, NotAFileIsPassedOverAtOnceWithItsReason) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "xelto-fonts";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path fifo = dir / "fifo.sf2", zero = dir / "zero.sf2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", zero);
  const std::pair<fs::path, std::string> cases[] = {
      {fifo, "a pipe, not a file"},
      {zero, "a device, not a file"},
      {dir, "a folder, not a file"},
      {GameFile("odn201.mid"), "not a soundfont (no RIFF sfbk header)"},
  };
  for (const auto& [font, why] : cases) {
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    FluidMusicOutput out(font.string(), kRate);
    EXPECT_FALSE(out.Available()) << font;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << font;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "xelto: warning: soundfont " + font.string() + " not used: " + why + "\n");
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(FluidMusicOutput((dir / "missing.sf2").string(), kRate).Available());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace xelto
