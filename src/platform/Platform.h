// The interfaces between the game and the machine it runs on. The game calls only these; the SDL
// back end (backends/sdl) and the headless one (backends/headless) implement them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "audio/MusicOutput.h"
#include "render/Pixels.h"

namespace xelto {

// The display: a 320 x 240 RGB565 back buffer that the game draws into, shown by Present.
class IDisplay {
 public:
  virtual ~IDisplay() = default;
  // True when full screen at this size and depth can be entered.
  virtual bool TestMode(int32_t width, int32_t height, int32_t bpp) = 0;
  // Enters full screen; false when it could not be entered.
  virtual bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) = 0;
  // Returns when the next vertical blank begins (60 per second).
  virtual void WaitVBlank() = 0;
  // Shows the back buffer, paced to the vertical blank.
  virtual void Present(const BackBuffer& back) = 0;
  virtual void HideCursor() = 0;
};

// What the input devices hold at one moment: the stick's signs and 32 buttons.
struct InputState {
  int32_t sx = 0;        // -1 left, 0, +1 right
  int32_t sy = 0;        // -1 up, 0, +1 down
  uint32_t buttons = 0;  // bit n = button n held
  bool operator==(const InputState&) const = default;
};

// The keyboard and joysticks. Read returns the state for the current frame: reading twice in one
// frame gives the same state.
class IInputDevice {
 public:
  virtual ~IInputDevice() = default;
  virtual void Reinit() = 0;
  virtual InputState Read() = 0;
};

// Sound effects: channels 0..3 each hold one loaded wave.
class ISoundDevice {
 public:
  virtual ~ISoundDevice() = default;
  // Loads a RIFF WAVE file into the channel; false (and silence for that channel) on failure.
  virtual bool LoadWave(int32_t channel, const std::string& path) = 0;
  // Stops the channel, rewinds it and plays it once.
  virtual void Play(int32_t channel) = 0;
};

// Millisecond clocks that wrap at 2^32.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint32_t TimeGetTime() = 0;
  virtual uint32_t GetTickCount() = 0;
};

// Message boxes: the full-screen warning and the standard error box.
class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  virtual void Warning(std::string_view text) = 0;
  virtual void Error(std::string_view text) = 0;
};

// Everything the game is given by the program that runs it.
struct Platform {
  IDisplay& display;
  IInputDevice& input;
  ISoundDevice& sound;
  IMusicOutput& music;
  IClock& clock;
  IMessageBox& box;
};

}  // namespace xelto
