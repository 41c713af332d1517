// Music through FluidSynth: our own sequencer walks a parsed MIDI track sample by sample and
// feeds one synthesizer, which renders into the buffer that the audio thread asks for.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/Smf.h"
#include "backends/fluid/SoundFontPlan.h"
#include "platform/Platform.h"

// FluidSynth's own types, kept out of the game's headers.
struct _fluid_hashtable_t;  // NOLINT(bugprone-reserved-identifier): FluidSynth's own name
struct _fluid_synth_t;      // NOLINT(bugprone-reserved-identifier): FluidSynth's own name

namespace xelto {

// The soundfont to use when the settings name none: the large General MIDI font if installed,
// else the small one, else "" (no music).
std::string DefaultSoundFont();

class FluidMusicOutput final : public IMusicOutput {
 public:
  static constexpr int32_t kTrackCount = 8;

  // Creates the synthesizer and starts loading the soundfont on a thread of its own, so that the
  // game's start-up never waits for it.
  FluidMusicOutput(std::string soundFontPath, int32_t sampleRate);
  ~FluidMusicOutput() override;
  FluidMusicOutput(const FluidMusicOutput&) = delete;
  FluidMusicOutput& operator=(const FluidMusicOutput&) = delete;

  // Game thread.
  bool Available() override;
  bool Load(int32_t index, const std::string& path, std::string* why) override;
  // For tools: the reason of a failure is not wanted.
  bool Load(int32_t index, const std::string& path) { return Load(index, path, nullptr); }
  void Start(int32_t index, bool repeat) override;
  void Stop() override;
  bool Playing() override;
  void SetVolume(int32_t percent) override;
  // The player's music level 0..10 on the levels' curve (audio/Loudness.h), on top of the volume
  // (10: the synthesizer's gain as it is).
  void SetLevel(int32_t level);

  // Audio thread: fills `frames` stereo frames (left, right interleaved). Silence until the
  // soundfont is loaded; a track started before that begins once it is.
  void Render(int16_t* stereoInterleaved, int frames);

  // For tools and tests: waits for the soundfont; true once it is loaded.
  bool WaitUntilReady(std::chrono::milliseconds timeout);
  // For tools and tests: the bytes of sample data the font was read without, the samples no note
  // of the tracks loaded before it can sound (0: the font is read whole).
  uint64_t SamplesLeftOut();
  // How long loading the soundfont took (0 until it is loaded).
  double FontLoadSeconds() const { return fontLoadSeconds_.load(); }
  // Seconds from the start of a loaded track to its end (its loop point); 0 when none.
  double TrackSeconds(int32_t index);
  // Plays only the MIDI channels whose bit is set, for listening to one part at a time.
  void SetChannelMask(uint16_t mask) { channelMask_.store(mask); }

 private:
  enum class FontState { Loading, Ready, Failed };

  // A track as the sequencer plays it: channel messages at sample frames from the start.
  struct TrackEvent {
    uint64_t frame;
    uint8_t status, data1, data2;
  };
  struct Track {
    std::vector<TrackEvent> events;
    uint64_t lengthFrames = 0;
  };
  struct Command {
    enum class Kind { None, Start, Stop } kind = Kind::None;
    int32_t index = -1;
    bool repeat = false;
    uint32_t serial = 0;
  };
  struct SettingsDeleter {
    void operator()(_fluid_hashtable_t* s) const;
  };
  struct SynthDeleter {
    void operator()(_fluid_synth_t* s) const;
  };

  // A bank and program of the soundfont.
  struct Preset {
    int32_t bank, program;
  };
  static std::vector<Preset> PresetsOf(const SmfSong& song);
  // The channels that play a note before the song's first program change on them, and so with
  // the program the channel had before.
  static uint16_t ChannelsOnFirstProgram(const SmfSong& song);

  void LoadFont();
  void WaitForTracks();
  void PinPresets(int font);
  int ReloadWhole(int font);
  void TakeCommand();
  void ResetSynth();
  void FlushEffects();
  void DispatchDue();
  void Send(const TrackEvent& e);
  int32_t FramesUntilNextBoundary(int32_t limit) const;
  void Advance(int32_t frames);
  void FinishTrack();
  void Mix(int16_t* out, int32_t frames);

  static constexpr int32_t kBlock = 256;

  std::string fontPath_;
  int32_t rate_ = 44100;
  bool available_ = false;
  std::unique_ptr<_fluid_hashtable_t, SettingsDeleter> settings_;
  std::unique_ptr<_fluid_synth_t, SynthDeleter> synth_;

  std::atomic<FontState> fontState_{FontState::Loading};
  std::atomic<double> fontLoadSeconds_{0.0};
  std::mutex fontMutex_;
  std::condition_variable fontLoaded_;
  // The presets of the loaded tracks, for the loader thread to pin once the font is loaded.
  std::condition_variable pinWanted_;
  std::vector<Preset> pinQueue_;
  // Every note of the loaded tracks, how many tracks were loaded and when the last one was, and
  // whether the font is wanted now (a track started, a wait for it): the loader thread reads the
  // font once the tracks have come in, with only the samples their notes can sound.
  std::vector<SoundFontPlan::Note> notes_;
  int32_t tracksLoaded_ = 0;
  std::chrono::steady_clock::time_point lastLoad_{};
  bool fontWanted_ = false;
  // Which samples were left out of memory (none: the font is read whole); set by the loader thread
  // before the font is ready, read under fontMutex_ after. A track loaded later whose notes want
  // a sample left out has the font read again, whole.
  std::unique_ptr<SoundFontPlan> plan_;
  bool reloadWanted_ = false;
  std::vector<Preset> pinned_;
  // The channels some loaded track plays with the program a channel starts with, and the
  // channels left without a program when the font was loaded (none of the former).
  uint16_t keepFirstProgram_ = 0;
  uint16_t unsetPrograms_ = 0;
  bool stopping_ = false;
  std::thread loader_;

  // Game-thread side: commands wait here for the next Render.
  std::mutex commandMutex_;
  Command pending_;
  uint32_t serial_ = 0;
  std::atomic<bool> requested_{false};  // a track is started and not stopped
  std::atomic<uint32_t> startedSerial_{0};
  std::atomic<uint32_t> endedSerial_{0};  // serial of the last once-track that ran out
  std::atomic<int32_t> volume_{100};
  std::atomic<float> levelGain_{1.0f};
  std::atomic<uint16_t> channelMask_{0xFFFF};
  std::array<std::atomic<bool>, kTrackCount> loaded_{};

  // Audio-thread side. tracksMutex_ is held by Render and by Load's final swap only.
  std::mutex tracksMutex_;
  std::array<Track, kTrackCount> tracks_{};
  const Track* current_ = nullptr;
  bool repeat_ = false;
  uint32_t currentSerial_ = 0;
  uint64_t position_ = 0;  // frames from the track start
  size_t next_ = 0;        // next event to send
  int64_t tailLeft_ = -1;  // frames of release after a once-track's end; -1 while playing
  bool sounded_ = false;   // a track has played since the effects were last flushed
  float gain_ = 1.0f;
  std::array<float, kBlock> left_{};
  std::array<float, kBlock> right_{};
};

}  // namespace xelto
