// Sound on SDL_mixer: the audio device, the sound effects on their channels and the music
// synthesizer hooked into the mixer. Without an audio device everything stays silent and nothing
// is reported.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/SdlPtr.h"
#include "platform/Platform.h"

namespace xelto {

// The open audio device; closed again when this goes.
class SdlAudio {
 public:
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Open() const { return open_; }
  // The rate the device really runs at (it may differ from the one asked for).
  int32_t Rate() const { return rate_; }

 private:
  bool open_ = false;
  int32_t rate_ = 0;
};

class SdlSound final : public ISoundDevice {
 public:
  static constexpr int32_t kChannels = 8;
  // Effects at half volume (-6 dB): at full volume a stream of shots and explosions sits some
  // 13 dB above the music and the mix peaks within 1 dB of clipping.
  static constexpr int32_t kEffectVolume = MIX_MAX_VOLUME / 2;

  explicit SdlSound(const SdlAudio& audio);

  bool LoadWave(int32_t channel, const std::string& path) override;
  void Play(int32_t channel) override;
  // The player's effects level 0..10 on the levels' curve (audio/Loudness.h); 10 is the sounds
  // as they are at kEffectVolume, 0 silence. Sounds still playing are cut off.
  void SetLevel(int32_t level);

 private:
  // The sound on `channel` at the level's factor, its samples scaled once (the mixer's own
  // volume has 128 steps, too coarse for the quiet levels).
  void Scale(size_t channel);

  bool open_;
  int32_t level_ = 10;
  std::array<MixChunkPtr, kChannels> chunks_;
  std::array<std::vector<int16_t>, kChannels> scaledSamples_;
  std::array<MixChunkPtr, kChannels> scaled_;
};

// The music synthesizer, fed to the mixer from the audio thread. Available() is false without an
// audio device or a soundfont.
class SdlMusic final : public IMusicOutput {
 public:
  SdlMusic(const SdlAudio& audio, const std::string& soundfont);
  ~SdlMusic() override;
  SdlMusic(const SdlMusic&) = delete;
  SdlMusic& operator=(const SdlMusic&) = delete;

  bool Available() override;
  bool Load(int32_t index, const std::string& path, std::string* why) override;
  void Start(int32_t index, bool repeat) override;
  void Stop() override;
  bool Playing() override;
  void SetVolume(int32_t percent) override;
  // The player's music level 0..10; 10 is the synthesizer's gain as it is.
  void SetLevel(int32_t level);

  // The soundfont to use: the setting when it is not empty, else the system's.
  static std::string SoundFontFor(const std::string& setting);

 private:
  struct Synth;
  std::unique_ptr<Synth> synth_;
};

}  // namespace xelto
