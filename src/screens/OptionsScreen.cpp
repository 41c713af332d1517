#include "screens/OptionsScreen.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace xelto {

namespace {

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

OptionsScreen::OptionsScreen(Options& options, KeyMap& map, OptionsDevices devices,
                             std::function<void()> onClose)
    : MenuScreen("OPTIONS", "FIRE CHANGE   ESC CLOSE"),
      options_(options),
      map_(map),
      devices_(std::move(devices)),
      onClose_(std::move(onClose)) {
  AddLevel("MUSIC", options_.music, devices_.musicLevel);
  AddLevel("EFFECTS", options_.effects, devices_.effectsLevel);
  Add({"SCALE", [this] { return std::to_string(devices_.setScale(0)); },
       [this](int32_t step) {
         const int32_t now = devices_.setScale(0);
         const int32_t want = std::clamp(now + step, 1, devices_.mostScale());
         if (want == now) return;
         options_.scale = devices_.setScale(want);
       },
       nullptr});
  Add({"FULL SCREEN", [this] { return OnOff(devices_.fullScreen()); },
       [this](int32_t) {
         devices_.toggleFullScreen();
         options_.fullScreen = devices_.fullScreen();
       },
       nullptr});
  for (int32_t i = 0; i < kControlCount; ++i) AddKey(static_cast<Control>(i));
  AddPadButton("PAD FIRE", options_.padFire, 0);
  AddPadButton("PAD DASH", options_.padDash, 1);
  Add({"DEFAULT CONTROLS", nullptr, nullptr, [this] {
         options_.keys = {};
         map_.keys = {};
         options_.padFire = options_.padDash = -1;
         Say("THE DEFAULT KEYS AND BUTTONS", Ink::Accent);
       }});
  Add({"CONTROLS", nullptr, nullptr,
       [this] { Open(std::make_unique<PageScreen>("CONTROLS", ControlsPage(map_, options_))); }});
  Add({"CLOSE", nullptr, nullptr, [this] { Finish(); }});
}

void OptionsScreen::AddLevel(const char* label, int32_t& level,
                             std::function<void(int32_t)> apply) {
  Add({label, [&level] { return std::to_string(level); },
       [&level, apply = std::move(apply)](int32_t step) {
         const int32_t next = std::clamp(level + step, 0, kMostLevel);
         if (next == level) return;
         level = next;
         if (apply) apply(level);
       },
       nullptr});
}

void OptionsScreen::AddKey(Control c) {
  Add({std::string(ControlName(c)) + " KEY", [this, c] { return KeyName(map_.KeyOf(c)); }, nullptr,
       [this, c] {
         waiting_ = Waiting::Key;
         waitingFor_ = c;
         Say("PRESS A KEY FOR " + std::string(ControlName(c)), Ink::Accent);
       }});
}

void OptionsScreen::AddPadButton(const char* label, int32_t& button, int32_t fallback) {
  Add({label, [&button, fallback] { return PadButtonName(button >= 0 ? button : fallback); },
       nullptr,
       [this, &button, label] {
         waiting_ = Waiting::PadButton;
         waitingButton_ = &button;
         Say("PRESS A PAD BUTTON FOR " + std::string(label).substr(4), Ink::Accent);
       }});
}

void OptionsScreen::Handle(const ScreenEvent& e) {
  if (waiting_ != Waiting::None) {
    Bind(e);
    return;
  }
  if (e.move == ScreenMove::Close || e.key == keycode::kF1) {
    Finish();
    return;
  }
  MenuScreen::Handle(e);
}

// The press that binds: a key for a key, a pad button for a pad button; Esc (and the pad's B
// for a key) gives up.
void OptionsScreen::Bind(const ScreenEvent& e) {
  if (waiting_ == Waiting::Key) {
    if (e.key == 0) {
      if (e.move == ScreenMove::Close) GiveUp();
      return;
    }
    if (e.key == keycode::kEscape && waitingFor_ != Control::Pause) {
      GiveUp();
      return;
    }
    if (const auto why = RefuseKey(map_, waitingFor_, e.key)) {
      Say(*why);
      return;
    }
    const auto i = static_cast<size_t>(waitingFor_);
    const int32_t code = e.key == map_.DefaultKey(waitingFor_) ? 0 : e.key;
    map_.keys[i] = options_.keys[i] = code;
    waiting_ = Waiting::None;
    Say(std::string(ControlName(waitingFor_)) + " IS " + KeyName(e.key), Ink::Accent);
    return;
  }
  if (e.padButton < 0) {
    if (e.key == keycode::kEscape) GiveUp();
    return;
  }
  if (const auto why = RefusePadButton(e.padButton)) {
    Say(*why);
    return;
  }
  *waitingButton_ = e.padButton;
  waiting_ = Waiting::None;
  Say("PAD BUTTON " + PadButtonName(e.padButton), Ink::Accent);
}

void OptionsScreen::GiveUp() {
  waiting_ = Waiting::None;
  Say("");
}

void OptionsScreen::Finish() {
  Close();
  if (onClose_) onClose_();
}

std::vector<std::string> OptionsScreen::ControlsPage(const KeyMap& map, const Options& o) {
  const auto key = [&map](Control c) { return KeyName(map.KeyOf(c)); };
  const auto pad = [](int32_t b, int32_t fallback) { return PadButtonName(b >= 0 ? b : fallback); };
  const std::string pause = key(Control::Pause);
  return {
      "MOVE    " + key(Control::Up) + " " + key(Control::Down) + " " + key(Control::Left) + " " +
          key(Control::Right),
      "        KEYPAD, STICK, D-PAD",
      "FIRE    " + key(Control::Fire) + ", SPACE, PAD " + pad(o.padFire, 0),
      "DASH    " + key(Control::Dash) + " + MOVE, PAD " + pad(o.padDash, 1),
      "RANK    LEFT RIGHT ON THE TITLE",
      "START   FIRE OR DASH",
      "PAUSE   " + (pause == "ESC" ? pause : pause + ", ESC") + ", PAD START",
      "IN THE PAUSE",
      "  QUIT  ESC, PAD BACK+START",
      "  TITLE R, PAD BACK",
      "  GO ON ANY OTHER KEY",
      "OPTIONS F1, PAD GUIDE",
      "PICTURE F12",
      "WINDOW  ALT+ENTER: FULL SCREEN",
  };
}

}  // namespace xelto
