// The options screen (F1, or the pad's Guide, or Back on the title screen): the music and effects
// levels, heard at once; the window's scale and full screen; the keys of the four directions,
// fire, dash and pause, and the pad's fire and dash buttons, each bound by pressing it; a page
// with the controls. Esc or F1 closes it; what the player changed is then saved in [options]
// of the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/Controls.h"
#include "screens/ShellScreen.h"

namespace xelto {

// What the screen changes as the player goes, so that he sees and hears it at once.
struct OptionsDevices {
  std::function<void(int32_t level)> musicLevel;
  std::function<void(int32_t level)> effectsLevel;  // and plays an effect at that level
  std::function<int32_t(int32_t scale)> setScale;   // the factor the window got
  std::function<int32_t()> mostScale;
  std::function<bool()> fullScreen;
  std::function<void()> toggleFullScreen;
};

class OptionsScreen final : public MenuScreen {
 public:
  // `options` and `map` are the live ones, changed as the player goes; `onClose` gets them when
  // the screen closes.
  OptionsScreen(Options& options, KeyMap& map, OptionsDevices devices,
                std::function<void()> onClose);

  void Handle(const ScreenEvent& e) override;

  // The controls page's lines for a key map.
  static std::vector<std::string> ControlsPage(const KeyMap& map, const Options& o);

 private:
  enum class Waiting { None, Key, PadButton };

  void AddLevel(const char* label, int32_t& level, std::function<void(int32_t)> apply);
  void AddKey(Control c);
  void AddPadButton(const char* label, int32_t& button, int32_t fallback);
  void Bind(const ScreenEvent& e);
  void GiveUp();
  void Finish();

  Options& options_;
  KeyMap& map_;
  OptionsDevices devices_;
  std::function<void()> onClose_;
  Waiting waiting_ = Waiting::None;
  Control waitingFor_ = Control::Fire;
  int32_t* waitingButton_ = nullptr;
};

}  // namespace xelto
