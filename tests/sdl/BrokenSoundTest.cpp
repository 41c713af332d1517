// Damaged sound files handed to the sound effects: each is refused with one warning line naming
// it, or taken as far as it goes; either way that channel plays silence or what was read, and
// nothing breaks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/SdlAudio.h"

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
  std::string data(samples * 2, '\0');
  for (uint32_t i = 0; i < samples; ++i) data[2 * i + 1] = static_cast<char>(i % 64);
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

}  // namespace
}  // namespace xelto
