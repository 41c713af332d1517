#include "frontends/web/PageGame.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "files/IniFile.h"
#include "files/ReplayFolder.h"
#include "files/Settings.h"
#include "lib/StrToInt.h"
#include "screens/ShellScreen.h"
#include "shell/GameShell.h"

namespace xelto {

namespace {

constexpr uint16_t kVkTab = 9, kKeySpace = 32, kVkLeft = 37, kVkRight = 39, kVkF2 = 113,
                   kVkF5 = 116, kVkF9 = 120, kVkF10 = 121, kVkPeriod = 190;

// The theatre's keys (pause, fast forward, seek, step, back, its key strip).
bool TheatreKey(uint16_t vk) {
  return vk == kKeyEscape || vk == kKeySpace || vk == kVkTab || vk == kVkLeft || vk == kVkRight ||
         vk == kVkPeriod || vk == kVkF10;
}

// Practice's keys besides the game's: F4..F10, Backspace and F2 (start again).
bool PracticeKey(uint16_t vk) { return vk == 8 || vk == kVkF2 || (vk >= 115 && vk <= kVkF10); }

}  // namespace

PageGame::PageGame(Platform& devices, GameFolders folders, bool saveHiScore, Hooks hooks)
    : devices_(devices),
      folders_(std::move(folders)),
      saveHiScore_(saveHiScore),
      hooks_(std::move(hooks)),
      shown_(devices.display),
      game_{shown_, devices.input, devices.sound, devices.music, devices.clock, devices.box} {}

PageGame::~PageGame() {
  if (shell_) shell_->Leave();
  if (session_ && !ended_) session_->End();
}

bool PageGame::Start() {
  if (shell_) shell_->Leave();
  if (session_ && !ended_) session_->End();
  shell_.reset();
  screens_.reset();
  session_.reset();
  keys_.clear();
  soFar_.clear();
  SessionSetup setup(folders_.settings.string());
  setup.saveHiScore = saveHiScore_;
  setup.onReplay = [this](const Replay& r) {
    KeepReplay(r);
    if (hooks_.gameEnded) hooks_.gameEnded(r);
  };
  ReadControls();
  session_ = std::make_unique<FrameSession>(game_, std::move(setup));
  // The screens' openers point into this run's session and shell: they are made anew with them.
  screens_ = std::make_unique<ScreenHost>(devices_.display);
  OpenOptionsOnKeys(
      *screens_, [this] { return session_->World().state == kStateTitle; },
      [this] { return MakeOptionsScreen(); });
  // The page has no threads: its replays are read when they are asked for.
  shell_ = std::make_unique<ShellGame>(
      *session_, *screens_, shown_,
      [this](const Replay& r) {
        KeepReplay(r);
        if (hooks_.gameEnded) hooks_.gameEnded(r);
      },
      folders_.replays, ReplayShelf::Mode::kCaller);
  shell_->OnWatched([this](uint64_t hash) {
    watched_ = Watched::kDone;
    watchedFinal_ = hash;
    if (onWatched_) onWatched_(hash);
  });
  pacer_.Reset();
  ended_ = !session_->Start();
  if (ended_) session_->End();
  return !ended_;
}

void PageGame::AnimationFrame(double nowMs) {
  if (ended_ || !session_) return;
  for (int32_t n = pacer_.Due(nowMs); n > 0; --n) {
    if (stopAfter_ >= 0 && session_->FramesRun() >= stopAfter_) break;
    FrameInput in;
    in.keys.swap(keys_);
    if (hooks_.latch) in.state = hooks_.latch();
    if (hooks_.padButtons) PadEdges(hooks_.padButtons(), in.keys);
    const ShellKeys shellKeys =
        TakeShellKeys(in, shell_->Practising(), slot_, hooks_.rewindHeld && hooks_.rewindHeld());
    const bool ran = shell_->Frame(in, shellKeys);
    if (watched_ == Watched::kPlaying && !shell_->Watching()) watched_ = Watched::kLeft;
    if (filesChanged_) {
      // A page may be closed at any moment: the hi score is saved when each game ends.
      filesChanged_ = false;
      session_->Shell().SaveHiScore();
      if (hooks_.filesChanged) hooks_.filesChanged();
    }
    if (!ran || !session_->Running()) {
      EndRun();
      return;
    }
  }
}

void PageGame::ReadControls() {
  const IniFile ini(folders_.settings.string());
  std::vector<std::string> warnings;
  options_ = saved_ = ReadOptions(ini, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
  // The game refuses to start on a button number it cannot read, and says so itself.
  const GameSettings settings = ReadGameSettings(ini).values;
  keyMap_ = KeyMap{settings.shotButton, settings.dashButton, options_.keys};
  if (hooks_.levels) hooks_.levels(options_.music, options_.effects);
}

std::unique_ptr<ShellScreen> PageGame::MakeOptionsScreen() {
  OptionsDevices d = hooks_.options;
  // A page that says nothing of its scale or full screen has one scale, and no full screen.
  if (!d.setScale) d.setScale = [](int32_t) { return 1; };
  if (!d.mostScale) d.mostScale = [] { return 1; };
  if (!d.fullScreen) d.fullScreen = [] { return false; };
  if (!d.toggleFullScreen) d.toggleFullScreen = [] {};
  d.musicLevel = [this](int32_t level) {
    if (hooks_.levels) hooks_.levels(level, options_.effects);
  };
  d.effectsLevel = [this](int32_t level) {
    if (hooks_.levels) hooks_.levels(options_.music, level);
    devices_.sound.Play(kSoundShot);
  };
  return std::make_unique<OptionsScreen>(options_, keyMap_, std::move(d), [this] {
    std::string error;
    if (!saveHiScore_) return;  // the shipped settings are never written
    if (!SaveChangedOptions(folders_.settings.string(), saved_, options_, &error)) {
      devices_.box.Warning(error);
      return;
    }
    saved_ = options_;
    if (hooks_.filesChanged) hooks_.filesChanged();
  });
}

void PageGame::EndRun() {
  ended_ = true;
  shell_->Leave();
  session_->End();
  if (hooks_.filesChanged) hooks_.filesChanged();
  devices_.box.Warning("Press a key to play again.");
}

PageGame::KeyAnswer PageGame::KeyDown(uint16_t vk, bool repeat, int32_t code, uint32_t modifiers) {
  const bool command = (modifiers & (kCtrl | kAlt | kMeta)) != 0;
  // Esc held down pauses once (its auto-repeat would end the game from the pause screen), and
  // closes one screen, not the one below it too.
  if (repeat && vk == kKeyEscape) return KeyAnswer::kUsed;
  if (ended_) {
    if (command || vk == kVkF5) return KeyAnswer::kIgnored;
    Start();
    return KeyAnswer::kRestarted;
  }
  if (screens_->Active()) {
    if (command || code == 0) return KeyAnswer::kIgnored;
    swallowed_.push_back(code);
    ToScreen({ScreenMoveOf(code, keyMap_), code, -1});
    return KeyAnswer::kUsed;
  }
  // A replay plays its own keys: the theatre's keys go to it, any key ends the demo.
  if (shell_->Watching()) {
    if (command) return KeyAnswer::kIgnored;
    keys_.push_back(vk);
    return TheatreKey(vk) ? KeyAnswer::kUsed : KeyAnswer::kIgnored;
  }
  const bool practising = shell_->Practising();
  if (practising && (vk == kVkF5 || vk == kVkF9)) {
    slot_ = (modifiers & kShift) ? 1 : (modifiers & kCtrl) ? 2 : 0;
    if (!repeat) keys_.push_back(vk);
    return KeyAnswer::kUsed;
  }
  if (command || vk == 0 || vk > 255) return KeyAnswer::kIgnored;
  if (!repeat && screens_->OfferKey(code)) {
    swallowed_.push_back(code);
    return KeyAnswer::kUsed;
  }
  if (code != 0 && code == keyMap_.KeyOf(Control::Pause) && code != keycode::kEscape) {
    if (const auto key = repeat ? std::nullopt : padKeys_.StartPressed(Paused(keys_))) {
      keys_.push_back(*key);
    }
    return KeyAnswer::kUsed;
  }
  keys_.push_back(vk);
  // The keys the game plays with are the page's; the browser keeps the rest (F5, F11, Tab...).
  std::array<uint8_t, 256> held{};
  if (code > 0 && code < 256) held[static_cast<size_t>(code)] = 1;
  const bool plays = code > 0 && code < 256 && MapKeyboard(held, keyMap_) != InputState{};
  return plays || vk == kKeyEscape || vk == kKeyR || (practising && PracticeKey(vk))
             ? KeyAnswer::kUsed
             : KeyAnswer::kIgnored;
}

InputState PageGame::Keyboard(std::span<const uint8_t> held) const {
  if (swallowed_.empty()) return MapKeyboard(held, keyMap_);
  std::vector<uint8_t> mine(held.begin(), held.end());
  for (const int32_t code : swallowed_) {
    if (code > 0 && static_cast<size_t>(code) < mine.size()) mine[static_cast<size_t>(code)] = 0;
  }
  return MapKeyboard(mine, keyMap_);
}

bool PageGame::Paused(const std::vector<uint16_t>& keys) const { return session_->Pausing(keys); }

void PageGame::PadEdges(uint32_t held, std::vector<uint16_t>& keys) {
  const uint32_t pressed = held & ~padHeld_, released = padHeld_ & ~held;
  padHeld_ = held;
  auto bit = [](int32_t button) { return uint32_t{1} << button; };
  // The stick counts its moves even while no screen is open, so that one held out when a screen
  // opens makes none.
  ScreenMove moves[2] = {ScreenMove::None, ScreenMove::None};
  if (hooks_.padStick) {
    const auto [x, y] = hooks_.padStick();
    moves[0] = stick_.Axis(0, x);
    moves[1] = stick_.Axis(1, y);
  }
  if (screens_->Active()) {
    for (int32_t b = 0; b < padbutton::kCount; ++b) {
      if ((pressed & bit(b)) && screens_->Active()) ToScreen({ScreenMoveOfPad(b), 0, b});
    }
    for (const ScreenMove m : moves) {
      if (m != ScreenMove::None && screens_->Active()) ToScreen({m, 0, -1});
    }
    return;
  }
  if (shell_->Watching()) return;
  for (int32_t b = 0; b < padbutton::kCount; ++b) {
    if ((pressed & bit(b)) && screens_->OfferPad(b)) return;
  }
  std::optional<uint16_t> key;
  if (pressed & bit(padbutton::kBack)) key = padKeys_.BackPressed(Paused(keys));
  if (released & bit(padbutton::kBack)) key = padKeys_.BackReleased(Paused(keys));
  if (key) keys.push_back(*key);
  if (pressed & bit(padbutton::kStart)) {
    if (const auto start = padKeys_.StartPressed(Paused(keys))) keys.push_back(*start);
  }
}

// A pad button that closed a screen is held back until it is let go: B is a dash, and the A
// that chose "CLOSE" a fire, either of which would start a game on the title screen behind. (The
// keys pressed for a screen are held back, every one of them: swallowed_.)
void PageGame::ToScreen(const ScreenEvent& press) {
  screens_->Handle(press);
  for (const ScreenEvent& closer : screens_->TakeClosingPresses()) {
    if (closer.padButton >= 0) heldBack_.Hold({ScreenMove::None, 0, closer.padButton});
  }
}

void PageGame::Hidden() {
  pacer_.Reset();
  if (ended_ || !shell_ || shell_->Watching() || screens_->Active()) return;
  // The Esc the player would press, unless one is on its way (a second would end the game).
  if (!Paused(keys_)) keys_.push_back(kKeyEscape);
}

void PageGame::KeepReplay(const Replay& r) {
  std::error_code ec;
  if (!soFar_.empty()) std::filesystem::remove(soFar_, ec);
  soFar_.clear();
  std::string error;
  if (!SaveReplay(folders_.replays, r, &error)) {
    std::fprintf(stderr, "xelto: warning: the replay could not be saved: %s\n", error.c_str());
  }
  filesChanged_ = true;
}

void PageGame::KeepSoFar(const Replay& r) {
  std::error_code ec;
  if (!soFar_.empty()) std::filesystem::remove(soFar_, ec);
  soFar_.clear();
  std::string error;
  if (!SaveReplay(folders_.replays, r, &error, &soFar_)) {
    std::fprintf(stderr, "xelto: warning: the replay could not be saved: %s\n", error.c_str());
  }
}

void PageGame::SaveNow() {
  if (ended_ || !session_) return;
  session_->Shell().SaveHiScore();
  std::optional<Replay> r = session_->RecordingSoFar();
  if (!r && shell_) r = shell_->PracticeSoFar();
  if (r && !r->input.empty()) KeepSoFar(*r);
  if (hooks_.filesChanged) hooks_.filesChanged();
}

bool PageGame::Watch(Replay r, std::string* error) {
  const bool atTitle = !ended_ && shell_ && !shell_->Practising() && !shell_->Watching() &&
                       !screens_->Active() && session_->World().state == kStateTitle;
  watchedFinal_ = 0;
  if (!atTitle && !Start()) {
    if (error) *error = "the game did not start";
    watched_ = Watched::kRefused;
    return false;
  }
  if (!shell_->Watch(std::move(r), error)) {
    watched_ = Watched::kRefused;
    return false;
  }
  watched_ = Watched::kPlaying;
  return true;
}

}  // namespace xelto
