// The shell's screens over a running game: while one is open, a frame is the screen's and not the
// game's. The driver asks Active() each frame; when it is, it hands the frame's presses to Frame
// instead of calling the session's RunFrame, so the game's frame step, its recorder and its
// replay's checks do not run: the game, its replay and its hashes are as if no time had passed,
// and the music plays on (the synthesizer runs by itself; only a fade-out waits).
//
//   ScreenHost screens(devices.display);
//   screens.OpenOnKey(keycode::kF1, [&] { return MakeOptions(...); });
//   while (session.Running() && <pump the events>) {
//     if (screens.Active()) { screens.Frame(session, events); continue; }
//     session.RunFrame(in);
//   }
//
// A key or pad button that opens a screen goes to it and not to the game (OfferKey, OfferPad).
// The press that closes a screen goes nowhere else either: the driver holds it back
// (PressesHeldBack) until it is let go, so that Esc, which is also a dash key, or the fire key
// that chose "CLOSE" never starts a game on the title screen behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "screens/ShellScreen.h"
#include "session/FrameSession.h"

namespace xelto {

class ScreenHost {
 public:
  // Makes the screen a key opens; null when it opens none now (in that state of the game).
  using Maker = std::function<std::unique_ptr<ShellScreen>()>;

  explicit ScreenHost(IDisplay& display) : display_(display) {}

  // Puts a screen on top of any open.
  void Open(std::unique_ptr<ShellScreen> screen);
  bool Active() const { return !stack_.empty(); }
  ShellScreen* Top() { return stack_.empty() ? nullptr : stack_.back().get(); }

  // The key (a key code) or pad button that opens a screen while none is open.
  void OpenOnKey(int32_t key, Maker make) { keys_.push_back({key, std::move(make)}); }
  void OpenOnPad(int32_t button, Maker make) { pads_.push_back({button, std::move(make)}); }
  // A press while no screen is open: true when it opened one (it then goes no further).
  bool OfferKey(int32_t key) { return Offer(keys_, key); }
  bool OfferPad(int32_t button) { return Offer(pads_, button); }

  // A press to the screen on top, at once: a screen it opens goes on top, a closed one goes. A
  // driver that hands each press over as it comes sends the presses after the one that closed
  // the last screen to the game, in the same frame.
  void Handle(const ScreenEvent& e);
  // One frame of the screens in place of the game's: the presses to the screen on top, its tick
  // (a screen it opens goes on top, a closed one goes, as for a press), then the last picture of
  // the game with the top screen drawn over it is shown. The session's picture itself is left as
  // it is. When the last screen has closed, the frame shows the game's picture as it is.
  void Frame(FrameSession& session, std::span<const ScreenEvent> events);
  // The presses that closed a screen since the last call, in the order they came.
  std::vector<ScreenEvent> TakeClosingPresses() { return std::exchange(closing_, {}); }

 private:
  struct Opener {
    int32_t code;
    Maker make;
  };
  bool Offer(const std::vector<Opener>& openers, int32_t code);
  // Takes the top screen off once it is closed, and puts on top a screen it opened; true when a
  // screen closed.
  bool Settle();

  IDisplay& display_;
  std::vector<std::unique_ptr<ShellScreen>> stack_;
  std::vector<Opener> keys_, pads_;
  std::vector<ScreenEvent> closing_;
  std::unique_ptr<BackBuffer> picture_ = std::make_unique<BackBuffer>();
};

// Keys and pad buttons held back from the game and the screens until they are let go: a press
// that closed a screen. While held back a key reads as up in the keyboard's state and its
// presses (auto-repeat included) go nowhere; a pad button likewise.
class PressesHeldBack {
 public:
  static constexpr int32_t kKeys = 512;

  // Holds back the key and the pad button of `press` (those it has).
  void Hold(const ScreenEvent& press);
  void KeyUp(int32_t key);
  void PadUp(int32_t button);
  bool HoldsKey(int32_t key) const;
  bool HoldsPad(int32_t button) const;
  bool Any() const;
  // The keyboard's state (held[code] non-zero for a held key) with the keys held back let go; a
  // key found up is no longer held back.
  std::span<const uint8_t> Keys(std::span<const uint8_t> held);
  // A pad's buttons (bit n: button n in a game controller's order) likewise.
  uint32_t PadButtons(uint32_t held);

 private:
  std::array<bool, kKeys> keys_{};
  uint32_t pad_ = 0;
  std::array<uint8_t, kKeys> seen_{};
};

}  // namespace xelto
