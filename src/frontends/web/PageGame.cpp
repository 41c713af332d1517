#include "frontends/web/PageGame.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "files/IniFile.h"
#include "lib/StrToInt.h"
#include "screens/ShellScreen.h"
#include "shell/GameShell.h"

namespace xelto {

PageGame::PageGame(Platform& devices, GameFolders folders, bool saveHiScore, Hooks hooks)
    : devices_(devices),
      folders_(std::move(folders)),
      saveHiScore_(saveHiScore),
      hooks_(std::move(hooks)) {}

PageGame::~PageGame() {
  if (session_ && !ended_) session_->End();
}

bool PageGame::Start(std::optional<Replay> playback) {
  if (session_ && !ended_) session_->End();
  session_.reset();
  keys_.clear();
  SessionSetup setup(folders_.settings.string());
  setup.saveHiScore = saveHiScore_;
  if (playback) {
    setup.playback = std::move(playback);
  } else {
    setup.onReplay = [this](const Replay& r) {
      std::string error;
      if (!SaveReplay(folders_.replays, r, &error)) {
        std::fprintf(stderr, "xelto: warning: the replay could not be saved: %s\n", error.c_str());
      }
      gameOver_ = true;
    };
  }
  ReadControls();
  session_ = std::make_unique<FrameSession>(devices_, std::move(setup));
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
    const bool ran = session_->RunFrame(in);
    if (gameOver_) {
      // A page may be closed at any moment: the hi score is saved when each game ends.
      gameOver_ = false;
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
  options_ = ReadOptions(ini, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
  // The game refuses to start on a button number it cannot read, and says so itself.
  keyMap_ = KeyMap{ToInt32(ini.ReadString("button", "shot", "0")).value_or(0),
                   ToInt32(ini.ReadString("button", "dash", "1")).value_or(1), options_.keys};
}

void PageGame::EndRun() {
  ended_ = true;
  const bool wasPlayback = Playback();
  session_->End();
  if (hooks_.filesChanged) hooks_.filesChanged();
  if (wasPlayback) {
    Start();
  } else {
    devices_.box.Warning("Press a key to play again.");
  }
}

PageGame::KeyAnswer PageGame::KeyDown(uint16_t vk, bool repeat, int32_t code) {
  // Esc held down pauses once: its auto-repeat would end the game from the pause screen.
  if (repeat && vk == kKeyEscape) return KeyAnswer::kUsed;
  if (ended_) {
    Start();
    return KeyAnswer::kRestarted;
  }
  // A replay plays its own keys; Esc ends it, as in the window.
  if (Playback()) {
    if (vk != kKeyEscape) return KeyAnswer::kIgnored;
    EndRun();
    return KeyAnswer::kUsed;
  }
  if (code != 0 && code == keyMap_.KeyOf(Control::Pause) && code != keycode::kEscape) {
    if (const auto key = repeat ? std::nullopt : padKeys_.StartPressed(Paused(keys_))) {
      keys_.push_back(*key);
    }
    return KeyAnswer::kUsed;
  }
  if (vk == 0 || vk > 255) return KeyAnswer::kIgnored;
  keys_.push_back(vk);
  return vk == kKeyEscape || vk == kKeyR ? KeyAnswer::kUsed : KeyAnswer::kIgnored;
}

bool PageGame::Paused(const std::vector<uint16_t>& keys) const { return session_->Pausing(keys); }

void PageGame::PadEdges(uint32_t held, std::vector<uint16_t>& keys) {
  const uint32_t pressed = held & ~padHeld_, released = padHeld_ & ~held;
  padHeld_ = held;
  if (Playback()) return;
  auto bit = [](int32_t button) { return uint32_t{1} << button; };
  std::optional<uint16_t> key;
  if (pressed & bit(padbutton::kBack)) key = padKeys_.BackPressed(Paused(keys));
  if (released & bit(padbutton::kBack)) key = padKeys_.BackReleased(Paused(keys));
  if (key) keys.push_back(*key);
  if (pressed & bit(padbutton::kStart)) {
    if (const auto start = padKeys_.StartPressed(Paused(keys))) keys.push_back(*start);
  }
}

void PageGame::Hidden() {
  pacer_.Reset();
  if (ended_ || Playback()) return;
  // The Esc the player would press, unless one is on its way (a second would end the game).
  if (!Paused(keys_)) keys_.push_back(kKeyEscape);
}

void PageGame::SaveNow() {
  if (ended_ || !session_) return;
  session_->Shell().SaveHiScore();
  if (hooks_.filesChanged) hooks_.filesChanged();
}

}  // namespace xelto
