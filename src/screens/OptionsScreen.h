// The options screen (F1, or the pad's Guide, or Back on the title screen): the music and effects
// levels, heard at once; the window's scale and full screen; auto-fire; the keys of the four
// directions, fire, dash and pause, and the pad's fire and dash buttons, each bound by pressing
// it; pages with the controls. Esc or F1 closes it; what the player changed is then saved in
// [options] of the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/Controls.h"
#include "files/OnlineSettings.h"
#include "screens/ShellScreen.h"

namespace xelto {

// What the screen changes as the player goes, so that he sees and hears it at once.
struct OptionsDevices {
  std::function<void(int32_t level)> musicLevel;
  std::function<void(int32_t level)> effectsLevel;  // and plays an effect at that level
  std::function<int32_t(int32_t scale)> setScale;   // the factor the window got
  std::function<int32_t()> mostScale;
  // The factor fits the usable area only as a window without its frame.
  std::function<bool(int32_t scale)> frameless;
  std::function<bool()> fullScreen;
  std::function<void()> toggleFullScreen;
};

class OptionsScreen final : public MenuScreen {
 public:
  // `options` and `map` are the live ones, changed as the player goes; `onClose` gets them when
  // the screen closes. `online`, when given (a front end that sends games), the live [online]
  // settings, changed on the Online page.
  OptionsScreen(Options& options, KeyMap& map, OptionsDevices devices,
                std::function<void()> onClose, OnlineSettings* online = nullptr);

  void Handle(const ScreenEvent& e) override;

  // The controls pages for a key map: every key of the key table (files/KeyTable.h), the
  // player's own keys and buttons in their places, a section per place.
  static std::vector<std::vector<std::string>> ControlsPages(const KeyMap& map, const Options& o);

 private:
  enum class Waiting { None, Key, PadButton };

  void AddLevel(const char* label, int32_t& level, std::function<void(int32_t)> apply);
  void AddKey(Control c);
  void AddPadButton(const char* label, int32_t& button, int32_t fallback);
  void Bind(const ScreenEvent& e);
  void GiveUp();
  void Finish();
  bool Frameless(int32_t scale) const;

  Options& options_;
  KeyMap& map_;
  OptionsDevices devices_;
  std::function<void()> onClose_;
  Waiting waiting_ = Waiting::None;
  Control waitingFor_ = Control::Fire;
  int32_t* waitingButton_ = nullptr;
};

}  // namespace xelto
