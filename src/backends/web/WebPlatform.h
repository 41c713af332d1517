// The machine as the browser page gives it: the canvas, the keyboard and pads, Web Audio for the
// effects and the music, the page's clock and its message line. The page's own script
// (xelto_page.js) does the JavaScript side; these classes call it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/web/WebKeys.h"
#include "platform/Platform.h"
#include "platform/Sticks.h"

namespace xelto {

// The canvas: a present keeps a copy of the picture (the game that drew it may be gone by the
// next animation frame), and Show hands the last one to the canvas once per animation frame,
// however many frames ran in it.
class WebDisplay final : public IDisplay {
 public:
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  // Browsers enter full screen only on a key press or a click: the page does at the next one.
  bool SwitchFullScreen(int32_t width, int32_t height, int32_t bpp) override;
  void WaitVBlank() override {}
  void Present(const BackBuffer& back) override;
  void HideCursor() override {}

  // Draws the last picture presented, if it is new.
  void Show();
  int64_t Presented() const { return presented_; }

 private:
  BackBuffer last_;
  bool fresh_ = false;
  int64_t presented_ = 0;
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(size_t{kBackW} * kBackH * 4, 255);
};

// The keyboard and the first pad, read once per frame.
class WebInput final : public IInputDevice, public InputMaps {
 public:
  void Reinit() override { latched_ = {}; }
  InputState Read() override { return latched_; }

  // A key went down or up (by its `code`); false for a key without a key code.
  bool Key(const std::string& code, bool down);
  bool Held(uint16_t code) const { return code < held_.size() && held_[code] != 0; }
  // The page's touch controls: the stick's sign on each axis and the buttons held (bit 0 fire,
  // bit 1 dash), in the game's own terms, merged with the keys and pads at each latch.
  void Touch(const InputState& touch) { touch_ = touch; }
  // Every key up (the page lost the focus and would not hear them come up).
  void ReleaseAll() { held_.fill(0); }
  // Reads the keys and the pads for the coming frame.
  void Latch();
  // The standard pad's buttons held at the last latch, in a game controller's order, before the
  // player's pad map (0 for a pad without the standard mapping, as the window reads only a game
  // controller's Start and Back).
  uint32_t PadButtons() const { return padButtons_; }
  // The first pad's left stick at the last latch, -32768..32767 on each axis (for the screens).
  std::pair<int32_t, int32_t> PadStick() const { return padStick_; }

 private:
  std::array<uint8_t, kWebKeyCodes> held_{};
  InputState touch_;
  InputState latched_;
  uint32_t padButtons_ = 0;
  std::pair<int32_t, int32_t> padStick_{0, 0};
};

// The four effects through Web Audio, each channel restarted by its next play.
class WebSound final : public ISoundDevice {
 public:
  bool LoadWave(int32_t channel, const std::string& path) override;
  void Play(int32_t channel) override;
};

// The music: the tracks rendered from the MIDI files when the page was built, played by Web
// Audio. The player's rules (fades, the remembered request) stay the music player's.
class WebMusic final : public IMusicOutput {
 public:
  bool Available() override { return true; }
  bool Load(int32_t index, const std::string& path, std::string* why) override;
  void Start(int32_t index, bool repeat) override;
  void Stop() override;
  bool Playing() override;
  void SetVolume(int32_t percent) override;
};

class WebClock final : public IClock {
 public:
  uint32_t TimeGetTime() override;
  uint32_t GetTickCount() override { return TimeGetTime(); }
};

// Message boxes as a line on the page (and on the console).
class WebMessageBox final : public IMessageBox {
 public:
  void Warning(std::string_view text) override;
  void Error(std::string_view text) override;
  // The last text shown since Forget.
  const std::string& Last() const { return last_; }
  void Forget() { last_.clear(); }

 private:
  std::string last_;
};

// What the page's script is told besides.
namespace page {
// The player's files changed: the page writes them to the browser's storage.
void FilesChanged();
void Timedemo(const std::string& line);
// The music's and the effects' levels, 0..10 (the page is told their gains, audio/Loudness.h).
void Levels(int32_t music, int32_t effects);
// The picture's scale on the page: 0 asks which it is, else sets it; the factor it has.
int32_t Scale(int32_t factor);
// The largest whole factor that fits the page.
int32_t MostScale();
bool FullScreen();
void ToggleFullScreen();
// A replay handed to the page has played to its end, the game state's hash after its last
// frame.
void Watched(uint64_t finalHash);
// A game the player played has ended: its replay's text, and what the page needs of it as a JSON
// object (its score, rank, date and, for a game the board would not list, why not).
void GameEnded(std::string_view replay, std::string_view about);
}  // namespace page

}  // namespace xelto
