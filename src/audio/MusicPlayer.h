// The music player: one track at a time, stop at once or with a fade-out, and a play request
// remembered while a fade-out runs. It drives an IMusicOutput; Tick is called every 10 ms.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "audio/MusicOutput.h"

namespace xelto {

class MusicPlayer {
 public:
  enum class State { Idle, Playing, Fading };

  // Volume is held in hundredths of a per cent; a fade of f takes off 25 * f of them every tick,
  // so a fade-out from full volume lasts 400 / f ticks: 2 seconds for the game's fade of 2.
  static constexpr int32_t kFullVolume = 10000;
  static constexpr int32_t kFadeStepPerUnit = 25;

  explicit MusicPlayer(IMusicOutput& out) : out_(out) {}

  // Loads the named tracks (name + ".mid" in `folder`). Without a usable output the player
  // switches itself off and every later call does nothing.
  void LoadTracks(std::span<const char* const> names, const std::string& folder);

  void Play(std::string_view track, bool repeat);
  void Stop(int32_t fade);
  // The 10 ms check of a running fade-out.
  void Tick();

  State state() const;
  bool enabled() const { return enabled_; }
  int32_t volume() const { return volume_; }
  // The remembered request while fading, or empty.
  const std::string& pending() const { return pending_; }

 private:
  int32_t TrackIndex(std::string_view name) const;
  void StartNow(std::string_view track, bool repeat);

  IMusicOutput& out_;
  bool enabled_ = false;
  std::array<std::string, 8> names_{};
  std::array<bool, 8> loaded_{};
  int32_t count_ = 0;
  int32_t current_ = -1;  // track playing or fading, -1 none
  bool fading_ = false;
  int32_t fade_ = 0;
  int32_t volume_ = kFullVolume;
  std::string pending_;
  bool pendingRepeat_ = false;
};

// The music player's 10 ms timer, counted between frames: one tick for every 10 ms since the
// last, but after a long stop (a dragged window, a message box) no more than ten at once.
class TenMsTimer {
 public:
  static constexpr uint32_t kIntervalMs = 10;
  static constexpr uint32_t kMostTicks = 10;

  explicit TenMsTimer(uint32_t now = 0) : last_(now) {}
  // The ticks due at `now` (milliseconds that wrap at 2^32).
  uint32_t Due(uint32_t now);

 private:
  uint32_t last_;
};

}  // namespace xelto
