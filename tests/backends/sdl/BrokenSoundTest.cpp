// Damaged sound files handed to the sound effects: each is refused with one warning line naming
// it, or taken as far as it goes; either way that channel plays silence or what was read, and
// nothing breaks.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/sdl/SdlAudio.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;

void Le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A RIFF WAVE file: 16-bit mono PCM, `samples` samples, with the header fields given.
std::string Wave(uint32_t samples, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16,
                 uint16_t format = 1) {
  std::string fmt;
  Le(fmt, format, 2);
  Le(fmt, channels, 2);
  Le(fmt, rate, 4);
  Le(fmt, rate * channels * bits / 8, 4);
  Le(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  Le(fmt, bits, 2);
  std::string data(samples * channels * bits / 8, '\0');
  for (size_t i = 1; i < data.size(); i += 2) data[i] = static_cast<char>(i % 64);
  std::string body = "WAVEfmt ";
  Le(body, static_cast<uint32_t>(fmt.size()), 4);
  body += fmt + "data";
  Le(body, static_cast<uint32_t>(data.size()), 4);
  body += data;
  std::string file = "RIFF";
  Le(file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

class BrokenSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(BrokenSound, RefusedWithOneLineOrPlayedAsFarAsItGoes) {
  SdlAudio audio;
  ASSERT_TRUE(audio.Open()) << "the dummy audio driver should open";
  SdlSound sound(audio);
  const std::string good = Wave(2000);
  std::string bigData = good;
  bigData[40] = '\xff';  // the data chunk claims far more than the file holds
  bigData[41] = '\xff';
  bigData[42] = '\xff';
  bigData[43] = '\x7f';
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"riff only", "RIFF"},
      {"header cut", good.substr(0, 30)},
      {"data cut", good.substr(0, 44 + 100)},
      {"no data chunk", good.substr(0, 36)},
      {"wrong riff id", "RIFX" + good.substr(4)},
      {"not wave", good.substr(0, 8) + "AVI " + good.substr(12)},
      {"zero channels", Wave(100, 0)},
      {"zero rate", Wave(100, 1, 0)},
      {"odd bits", Wave(100, 1, 22050, 13)},
      {"unknown format", Wave(100, 1, 22050, 16, 0x1234)},
      {"huge data size", bigData},
      {"a midi file", std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14)},
  };
  const fs::path dir = fs::path(testing::TempDir()) / "xelto-broken-wav";
  fs::create_directories(dir);
  int refused = 0;
  for (const auto& [what, bytes] : cases) {
    std::string name = what;
    std::replace(name.begin(), name.end(), ' ', '_');
    const fs::path file = dir / (name + ".wav");
    std::ofstream(file, std::ios::binary) << bytes;
    testing::internal::CaptureStderr();
    const bool loaded = sound.LoadWave(1, file.string());
    const std::string said = testing::internal::GetCapturedStderr();
    std::printf("%-15s %s\n", what.c_str(), loaded ? "taken as far as it goes" : "refused");
    if (loaded) {
      EXPECT_EQ(said, "") << what;
    } else {
      ++refused;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
      EXPECT_NE(said.find(file.string()), std::string::npos) << what << ": " << said;
    }
    sound.Play(1);  // silence or the part that was read; the game goes on
    SDL_Delay(5);
  }
  EXPECT_GE(refused, 8);
  // A sound that loads after a broken one plays on the same channel.
  std::ofstream(dir / "good.wav", std::ios::binary) << good;
  EXPECT_TRUE(sound.LoadWave(1, (dir / "good.wav").string()));
  sound.Play(1);
  fs::remove_all(dir);
}

// What is not a sound file, or one whose copy at the mixer's format would be huge, is refused at
// once with its reason; it used to hang the start (a pipe, /dev/zero), crash inside the mixer's
// loader (64 MB) or take hundreds of megabytes (16 MB at 8 kHz, 8 bits, mono).
TEST_F(BrokenSound, NotAFileOrTooLargeIsRefusedAtOnce) {
  SdlAudio audio;
  ASSERT_TRUE(audio.Open());
  SdlSound sound(audio);
  const fs::path dir = fs::path(testing::TempDir()) / "xelto-large-wav";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A header for `bytes` bytes of 8-bit mono samples at 8 kHz, the samples left sparse.
  auto large = [&](const char* name, uint32_t bytes) {
    const fs::path p = dir / name;
    std::string head = Wave(0, 1, 8000, 8);
    head.replace(40, 4,
                 std::string{char(bytes), char(bytes >> 8), char(bytes >> 16), char(bytes >> 24)});
    std::ofstream(p, std::ios::binary) << head;
    fs::resize_file(p, head.size() + bytes);
    return p;
  };
  const fs::path fifo = dir / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path zero = dir / "zero.wav";
  fs::create_symlink("/dev/zero", zero);
  const struct {
    fs::path file;
    const char* reason;
  } cases[] = {
      {fifo, "a pipe, not a file"},
      {zero, "a device, not a file"},
      {dir, "a folder, not a file"},
      {large("64mb.wav", 64u << 20), "larger than 16 MB, the limit for a sound"},
      {large("15mb.wav", 15u << 20), "too long: 240 MB at the mixer's format (32 MB at most)"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(sound.LoadWave(2, c.file.string())) << c.file;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.file;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "xelto: warning: sound " + c.file.string() + " not loaded: " + c.reason + "\n");
    sound.Play(2);
  }
  // Short sounds at other rates and forms are converted and play.
  for (const auto& [what, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"8 kHz 8-bit mono", Wave(8000, 1, 8000, 8)},
           {"44.1 kHz 16-bit stereo", Wave(4410, 2, 44100, 16)},
           {"48 kHz float stereo", Wave(4800, 2, 48000, 32, 3)}}) {
    std::ofstream(dir / "ok.wav", std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_TRUE(sound.LoadWave(3, (dir / "ok.wav").string())) << what;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace xelto
