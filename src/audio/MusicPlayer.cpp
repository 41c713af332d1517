/*
 * Keeps at most one track going on the output and turns play and stop requests into its Start,
 * Stop and SetVolume calls. LoadTracks comes first, since tracks are then found by name in its
 * list. While a fade runs, Play only leaves a request, which Tick starts once the volume has run
 * out.
 */
#include "audio/MusicPlayer.h"

#include <cstdio>

namespace xelto {

void MusicPlayer::LoadTracks(std::span<const char* const> names, const std::string& folder) {
  enabled_ = out_.Available();
  count_ = 0;
  for (const char* name : names) {
    if (count_ >= static_cast<int32_t>(names_.size())) break;
    const auto i = static_cast<size_t>(count_++);
    names_[i] = name;
    const std::string path = (folder.empty() ? "" : folder + "/") + name + ".mid";
    std::string why;
    loaded_[i] = enabled_ && out_.Load(count_ - 1, path, &why);
    // With music on, a track that is missing or damaged stays silent and says so once, and why.
    if (enabled_ && !loaded_[i]) {
      if (why.empty()) why = "not a playable MIDI file";
      std::fprintf(stderr, "warning: music %s not loaded: %s\n", path.c_str(), why.c_str());
    }
  }
}

uint32_t TenMsTimer::Due(uint32_t now) {
  // Only whole ticks count: 37 ms gives 3 and moves last_ on by 30, so the other 7 ms are kept for
  // the next call. The unsigned subtraction stays right across the wrap.
  const uint32_t ticks = (now - last_) / kIntervalMs;
  if (ticks > kMostTicks) {
    last_ = now;
    return kMostTicks;
  }
  last_ += ticks * kIntervalMs;
  return ticks;
}

MusicPlayer::State MusicPlayer::state() const {
  if (current_ < 0) return State::Idle;
  return fading_ ? State::Fading : State::Playing;
}

int32_t MusicPlayer::TrackIndex(std::string_view name) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (names_[static_cast<size_t>(i)] == name) return i;
  }
  return -1;
}

void MusicPlayer::StartNow(std::string_view track, bool repeat) {
  if (current_ >= 0) out_.Stop();
  current_ = -1;
  const int32_t index = TrackIndex(track);
  if (index < 0 || !loaded_[static_cast<size_t>(index)]) return;  // not loaded: nothing plays
  volume_ = kFullVolume;
  out_.SetVolume(100);
  out_.Start(index, repeat);
  current_ = index;
}

void MusicPlayer::Play(std::string_view track, bool repeat) {
  if (!enabled_) return;
  if (fading_) {
    // Carried out when the fade-out ends; a later request replaces this one.
    pending_ = std::string(track);
    pendingRepeat_ = repeat;
    return;
  }
  StartNow(track, repeat);
}

void MusicPlayer::Stop(int32_t fade) {
  if (!enabled_) return;
  // The output does not report the end of a single play, so it is asked here; otherwise a fade
  // would run on silence and hold back the next Play.
  if (current_ >= 0 && !fading_ && !out_.Playing()) current_ = -1;  // a single play has ended
  if (current_ < 0) return;
  // A running fade keeps its rate, even when asked to stop at once; only the waiting request is
  // dropped.
  if (fading_) {
    pending_.clear();
    return;
  }
  if (fade <= 0) {
    out_.Stop();
    current_ = -1;
    return;
  }
  fading_ = true;
  fade_ = fade;
}

void MusicPlayer::Tick() {
  if (!enabled_ || !fading_) return;
  volume_ -= fade_ * kFadeStepPerUnit;
  if (volume_ > 0) {
    // Rounded up, so a volume_ of 50 still gives 1 and zero is never sent before the stop.
    out_.SetVolume((volume_ + 99) / 100);
    return;
  }
  out_.Stop();
  current_ = -1;
  fading_ = false;
  volume_ = kFullVolume;
  if (!pending_.empty()) {
    const std::string track = std::move(pending_);
    pending_.clear();
    StartNow(track, pendingRepeat_);
  }
}

}  // namespace xelto
