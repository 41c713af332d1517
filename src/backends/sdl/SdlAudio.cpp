/*
 * Opens the audio device once and lets sound effects and music share its mixer. SdlSound and
 * SdlMusic read the device's state only in their constructors, so the SdlAudio must be complete
 * before either is made. Effects go from a WAV file to a chunk, then to a copy scaled for the
 * player's level, and play on the mixer channel of the same number. Music is rendered on demand in
 * a callback on the audio thread.
 */
#include "backends/sdl/SdlAudio.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/Loudness.h"
#include "backends/fluid/FluidMusic.h"
#include "backends/sdl/SdlSystem.h"
#include "backends/sdl/SdlWav.h"

namespace xelto {

namespace {

constexpr int kAskRate = 32000;
constexpr int kBufferFrames = 1024;

}  // namespace

SdlAudio::SdlAudio() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  // Only the rate may differ from what is asked: the synthesizer renders 16-bit stereo.
  if (Mix_OpenAudioDevice(kAskRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    // Each failure path gives back exactly what was acquired so far, since the destructor does
    // nothing while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != 2) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  rate_ = rate;
  Mix_AllocateChannels(SdlSound::kChannels);
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlSound::SdlSound(const SdlAudio& audio) : open_(audio.Open()) {
  // Channel -1 means every allocated channel, so this relies on SdlAudio having allocated them.
  if (open_) Mix_Volume(-1, kEffectVolume);
}

void SdlSound::SetLevel(int32_t level) {
  level_ = std::clamp(level, 0, kLoudestLevel);
  if (!open_) return;
  Mix_HaltChannel(-1);  // a scaled copy may be going
  // Between silence and the loudest level the channel volume stays fixed, and the scaled samples
  // carry the level.
  Mix_Volume(-1, level_ == 0 ? 0 : kEffectVolume);
  for (size_t n = 0; n < chunks_.size(); ++n) Scale(n);
}

void SdlSound::Scale(size_t n) {
  // The chunk goes before its samples because it points into that vector without owning it. With
  // no scaled copy, Play falls back to the original chunk.
  scaled_[n].reset();
  scaledSamples_[n].clear();
  const Mix_Chunk* chunk = chunks_[n].get();
  if (!chunk || level_ == 0 || level_ == kLoudestLevel) return;
  // The mixer's format is 16-bit (SdlAudio refuses any other).
  const auto gain = static_cast<float>(LevelGain(level_));
  std::vector<int16_t>& out = scaledSamples_[n];
  // alen counts bytes: 4096 bytes are 2048 samples, left and right counted separately.
  out.resize(chunk->alen / sizeof(int16_t));
  std::memcpy(out.data(), chunk->abuf, out.size() * sizeof(int16_t));
  for (int16_t& v : out) v = static_cast<int16_t>(std::lround(static_cast<float>(v) * gain));
  scaled_[n].reset(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out.data()),
                                     static_cast<Uint32>(out.size() * sizeof(int16_t))));
}

bool SdlSound::LoadWave(int32_t channel, const std::string& path) {
  if (!open_ || channel < 0 || channel >= kChannels) return false;
  auto& chunk = chunks_[static_cast<size_t>(channel)];
  Mix_HaltChannel(channel);
  std::string why;
  chunk = LoadWavFile(path, OpenMixFormat(), &why);
  // This runs after a failed load too, dropping the old sound's scaled copy so that Play finds
  // nothing on the channel.
  Scale(static_cast<size_t>(channel));
  if (!chunk) {
    std::fprintf(stderr, "xelto: warning: sound %s not loaded: %s\n", path.c_str(), why.c_str());
    return false;
  }
  return true;
}

void SdlSound::Play(int32_t channel) {
  if (!open_ || channel < 0 || channel >= kChannels) return;
  const auto n = static_cast<size_t>(channel);
  Mix_Chunk* chunk = scaled_[n] ? scaled_[n].get() : chunks_[n].get();
  if (!chunk) return;
  // A sound still playing on its channel is cut off and starts again.
  Mix_HaltChannel(channel);
  Mix_PlayChannel(channel, chunk, 0);
}

struct SdlMusic::Synth {
  FluidMusicOutput out;
  Synth(const std::string& soundfont, int32_t rate) : out(soundfont, rate) {}

  // The mixer's music slot, on the audio thread: the stream is 16-bit stereo.
  static void Mix(void* self, Uint8* stream, int len) {
    // A stereo frame takes 4 bytes, so a 4096-byte request renders 1024 frames.
    static_cast<Synth*>(self)->out.Render(reinterpret_cast<int16_t*>(stream), len / 4);
  }
};

SdlMusic::SdlMusic(const SdlAudio& audio, const std::string& soundfont) {
  if (!audio.Open() || soundfont.empty()) return;
  synth_ = std::make_unique<Synth>(soundfont, audio.Rate());
  if (!synth_->out.Available()) {
    synth_.reset();
    return;
  }
  // Hooked last, once the synthesizer is known to work: from here the audio thread uses this raw
  // pointer, so synth_ must stay in place until the destructor unhooks it.
  Mix_HookMusic(&Synth::Mix, synth_.get());
}

SdlMusic::~SdlMusic() {
  // Unhooking locks the audio thread out, so the synthesizer is not in use when it goes.
  if (synth_) Mix_HookMusic(nullptr, nullptr);
}

bool SdlMusic::Available() { return synth_ != nullptr; }
bool SdlMusic::Load(int32_t index, const std::string& path, std::string* why) {
  // Without a synthesizer this returns false and leaves `why` untouched.
  return synth_ && synth_->out.Load(index, path, why);
}
void SdlMusic::Start(int32_t index, bool repeat) {
  if (synth_) synth_->out.Start(index, repeat);
}
void SdlMusic::Stop() {
  if (synth_) synth_->out.Stop();
}
bool SdlMusic::Playing() { return synth_ && synth_->out.Playing(); }
void SdlMusic::SetVolume(int32_t percent) {
  if (synth_) synth_->out.SetVolume(percent);
}
void SdlMusic::SetLevel(int32_t level) {
  if (synth_) synth_->out.SetLevel(level);
}
std::string SdlMusic::SoundFontFor(const std::string& setting) {
  return setting.empty() ? DefaultSoundFont() : setting;
}

}  // namespace xelto
