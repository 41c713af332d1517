// What the music player drives: a synthesizer that plays one loaded MIDI track at a time.
// The play/stop/fade rules are the music player's (audio/MusicPlayer.h), not the output's.
#pragma once

#include <cstdint>
#include <string>

namespace xelto {

class IMusicOutput {
 public:
  virtual ~IMusicOutput() = default;
  // False when no music can be played at all (no library, no soundfont, no audio device).
  virtual bool Available() = 0;
  // Loads a standard MIDI file as track `index`; false when it cannot be read, with the reason
  // in `why`.
  virtual bool Load(int32_t index, const std::string& path, std::string* why) = 0;
  // Starts track `index` from its beginning, looping endlessly when `repeat` is set.
  virtual void Start(int32_t index, bool repeat) = 0;
  virtual void Stop() = 0;
  // True while a started track is still sounding (a track played once ends by itself).
  virtual bool Playing() = 0;
  // Volume 0..100.
  virtual void SetVolume(int32_t percent) = 0;
};

}  // namespace xelto
