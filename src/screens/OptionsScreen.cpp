/*
 * Builds the options menu as rows of closures that read and write the live options, key map and
 * devices directly, so a change takes effect at once and nothing is copied back on closing.
 * Choosing a row that binds a key or pad button only arms a waiting state; events then go to Bind,
 * not the menu, until a press is accepted or given up. The rows keep `this` and references to
 * option fields, so the screen must stay at one address and the options and map must outlive it.
 */
#include "screens/OptionsScreen.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "audio/Loudness.h"
#include "files/KeyTable.h"
#include "screens/OnlineScreen.h"

namespace xelto {

namespace {

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

OptionsScreen::OptionsScreen(Options& options, KeyMap& map, OptionsDevices devices,
                             std::function<void()> onClose, OnlineSettings* online)
    : MenuScreen("OPTIONS", "FIRE CHANGE   ESC CLOSE"),
      options_(options),
      map_(map),
      devices_(std::move(devices)),
      onClose_(std::move(onClose)) {
  AddLevel("MUSIC", options_.music, devices_.musicLevel);
  AddLevel("EFFECTS", options_.effects, devices_.effectsLevel);
  Add({"SCALE",
       [this] {
         // A factor of 0 serves as a question: what comes back is shown as the current scale.
         const int32_t now = devices_.setScale(0);
         return std::to_string(now) + (Frameless(now) ? " NO FRAME" : "");
       },
       [this](int32_t step) {
         const int32_t now = devices_.setScale(0);
         const int32_t want = std::clamp(now + step, 1, devices_.mostScale());
         // With 4 the most, a step right from 4 gives 4 again and leaves before the window or the
         // line below the list is touched.
         if (want == now) return;
         options_.scale = devices_.setScale(want);
         Say(Frameless(*options_.scale)
                 ? std::to_string(*options_.scale) + " FITS ONLY WITHOUT THE FRAME"
                 : "");
       },
       nullptr, "1 TO " + std::to_string(devices_.mostScale ? devices_.mostScale() : 1)});
  Add({"FULL SCREEN", [this] { return OnOff(devices_.fullScreen()); },
       [this](int32_t) {
         devices_.toggleFullScreen();
         // Read back after the toggle, so the option follows the state the window reports; the
         // step's sign is ignored.
         options_.fullScreen = devices_.fullScreen();
       },
       nullptr});
  Add({"AUTO FIRE", [this] { return OnOff(options_.autoFire); },
       [this](int32_t) { options_.autoFire = !options_.autoFire; }, nullptr,
       "FIRE HELD FIRES AS FAST AS TAPPING"});
  for (int32_t i = 0; i < kControlCount; ++i) AddKey(static_cast<Control>(i));
  AddPadButton("PAD FIRE", options_.padFire, 0);
  AddPadButton("PAD DASH", options_.padDash, 1);
  if (online) {
    Add({"ONLINE", nullptr, nullptr,
         [this, online] { Open(std::make_unique<OnlineScreen>(*online)); },
         "THE SCORE BOARD: ITS ADDRESS, YOUR NAME"});
  }
  Add({"DEFAULT CONTROLS", nullptr, nullptr, [this] {
         options_.keys = {};
         map_.keys = {};
         options_.padFire = options_.padDash = -1;
         Say("THE DEFAULT KEYS AND BUTTONS", Ink::Accent);
       }});
  Add({"CONTROLS", nullptr, nullptr,
       [this] { Open(std::make_unique<PageScreen>("CONTROLS", ControlsPages(map_, options_))); }});
  Add({"CLOSE", nullptr, nullptr, [this] { Finish(); }});
}

void OptionsScreen::AddLevel(const char* label, int32_t& level,
                             std::function<void(int32_t)> apply) {
  Add({label, [&level] { return std::to_string(level); },
       [&level, apply = std::move(apply)](int32_t step) {
         // At 0 a step left clamps to 0 again, so `apply` does not run for a level that did not
         // change.
         const int32_t next = std::clamp(level + step, 0, kMostLevel);
         if (next == level) return;
         level = next;
         if (apply) apply(level);
       },
       nullptr, "EACH STEP " + std::to_string(kLevelStepDb) + " DB, 0 IS SILENT"});
}

bool OptionsScreen::Frameless(int32_t scale) const {
  return devices_.frameless && devices_.frameless(scale);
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
         // Drops the leading four characters, so PAD FIRE asks for FIRE; a shorter label would
         // make substr throw.
         Say("PRESS A PAD BUTTON FOR " + std::string(label).substr(4), Ink::Accent);
       }});
}

void OptionsScreen::Handle(const ScreenEvent& e) {
  if (waiting_ != Waiting::None) {
    Bind(e);
    return;
  }
  // Caught before the base class, whose own close would skip onClose_.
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
    // Esc can be bound to pause alone; for another control it gives up.
    if (e.key == keycode::kEscape && waitingFor_ != Control::Pause) {
      GiveUp();
      return;
    }
    // A refusal leaves waiting_ set, so the player can press another key straight away.
    if (const auto why = RefuseKey(map_, waitingFor_, e.key)) {
      Say(*why);
      return;
    }
    const auto i = static_cast<size_t>(waitingFor_);
    // A control on its default key is stored as 0, in the map and the options alike.
    const int32_t code = e.key == map_.DefaultKey(waitingFor_) ? 0 : e.key;
    map_.keys[i] = options_.keys[i] = code;
    waiting_ = Waiting::None;
    Say(std::string(ControlName(waitingFor_)) + " IS " + KeyName(e.key), Ink::Accent);
    return;
  }
  // A close move is not looked at here, so the pad's B reaches RefusePadButton like other buttons;
  // on the keyboard only Esc gives up.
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

std::vector<std::vector<std::string>> OptionsScreen::ControlsPages(const KeyMap& map,
                                                                   const Options& o) {
  // A section per place, in the table's order; a section goes to a page of its own when it
  // does not fit below the last one.
  constexpr size_t kPageLines = 16;
  std::vector<std::vector<std::string>> pages(1);
  // The inner loop moves `i` on, at least once per section, as the entry at `i` has the place just
  // read from it.
  for (size_t i = 0; i < kKeyTable.size();) {
    const KeyPlace place = kKeyTable[i].place;
    std::vector<std::string> section;
    if (!KeyPlaceHeading(place).empty()) section.emplace_back(KeyPlaceHeading(place));
    for (; i < kKeyTable.size() && kKeyTable[i].place == place; ++i) {
      for (std::string& line : ScreenLines(kKeyTable[i], PageScreen::kWidth, map, o)) {
        section.push_back(std::move(line));
      }
    }
    std::vector<std::string>* page = &pages.back();
    // The 1 is the blank line between sections: 9 lines and a section of 6 make 16 and fit, while
    // a section of 7 starts a new page. A section longer than 16 stays whole on its own page.
    if (!page->empty() && page->size() + 1 + section.size() > kPageLines) {
      pages.emplace_back();
      // emplace_back may move the pages in memory, so the pointer is taken again.
      page = &pages.back();
    }
    if (!page->empty()) page->emplace_back();
    page->insert(page->end(), section.begin(), section.end());
  }
  return pages;
}

}  // namespace xelto
