// The headless back end: an off-screen display, input fed frame by frame, sound and music that go
// nowhere (their calls still run every rule of the game and the music player), a clock that the
// runner sets, and errors on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace xelto {

class HeadlessDisplay final : public IDisplay {
 public:
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override {}
  void Present(const BackBuffer&) override { ++presented; }
  void HideCursor() override {}
  int64_t presented = 0;
};

class ScriptedInput final : public IInputDevice {
 public:
  void Reinit() override {}
  InputState Read() override { return state; }
  InputState state{};
};

class SilentSound final : public ISoundDevice {
 public:
  bool LoadWave(int32_t, const std::string&) override { return true; }
  void Play(int32_t) override {}
};

// Plays nothing, but answers like a device that has the tracks: a started track sounds until it
// is stopped.
class SilentMusic final : public IMusicOutput {
 public:
  bool Available() override { return true; }
  bool Load(int32_t, const std::string& path, std::string* why) override;
  void Start(int32_t, bool) override { playing_ = true; }
  void Stop() override { playing_ = false; }
  bool Playing() override { return playing_; }
  void SetVolume(int32_t) override {}

 private:
  bool playing_ = false;
};

// The headless run's clock: 16 ms times the number of the frame being run.
class FrameClock final : public IClock {
 public:
  uint32_t TimeGetTime() override { return now; }
  uint32_t GetTickCount() override { return now; }
  uint32_t now = 0;
};

// Message boxes as lines on standard error: "PREFIX: TEXT".
class StderrBox final : public IMessageBox {
 public:
  explicit StderrBox(std::string prefix) : prefix_(std::move(prefix)) {}
  void Warning(std::string_view text) override;
  void Error(std::string_view text) override;

 private:
  std::string prefix_;
};

// Everything a headless run needs, in one place.
struct HeadlessPlatform {
  HeadlessDisplay display;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  FrameClock clock;
  StderrBox box{"xelto-sim"};
  Platform platform{display, input, sound, music, clock, box};
};

}  // namespace xelto
