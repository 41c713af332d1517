/*
 * Keeps a stack of screens, feeds input to the top one and draws it over a copy of the game's
 * picture. Each press or tick is followed by Settle, so the stack is up to date before the next
 * press or the drawing. PressesHeldBack is separate state: it masks held keys and pad buttons out
 * of what is polled until they read as up.
 */
#include "session/ScreenHost.h"

#include <algorithm>
#include <utility>

namespace xelto {

void ScreenHost::Open(std::unique_ptr<ShellScreen> screen) {
  if (screen) stack_.push_back(std::move(screen));
}

bool ScreenHost::Offer(const std::vector<Opener>& openers, int32_t code) {
  if (Active()) return false;
  for (const Opener& o : openers) {
    if (o.code != code) continue;
    // A maker that returns null doesn't end the search: a later opener with the same code may
    // still open a screen.
    if (auto screen = o.make()) {
      Open(std::move(screen));
      return true;
    }
  }
  return false;
}

void ScreenHost::Handle(const ScreenEvent& e) {
  if (stack_.empty()) return;
  stack_.back()->Handle(e);
  if (Settle()) closing_.push_back(e);
}

// A screen that closes itself and opens another hands over to it.
bool ScreenHost::Settle() {
  // Taken before the pops, which destroy the screen that holds it; calling this needs a non-empty
  // stack.
  auto opened = stack_.back()->TakeOpened();
  bool closed = false;
  // Screens underneath that have closed meanwhile go too, up to the first one still open.
  while (!stack_.empty() && stack_.back()->Closed()) {
    stack_.pop_back();
    closed = true;
  }
  Open(std::move(opened));
  return closed;
}

void ScreenHost::Frame(FrameSession& session, std::span<const ScreenEvent> events) {
  for (const ScreenEvent& e : events) {
    if (stack_.empty()) break;
    Handle(e);
  }
  // A screen may close itself, or open another, by what goes on meanwhile as well.
  if (!stack_.empty()) {
    stack_.back()->Tick();
    // The result is dropped because no press caused this close, so there is none to hold back.
    Settle();
  }
  *picture_ = session.Picture();
  if (!stack_.empty()) {
    ScreenCanvas canvas(*picture_, session.Shell().Font());
    stack_.back()->Draw(canvas);
  }
  display_.Present(*picture_);
}

void PressesHeldBack::Hold(const ScreenEvent& press) {
  if (press.key > 0 && press.key < kKeys) keys_[static_cast<size_t>(press.key)] = true;
  if (press.padButton >= 0 && press.padButton < 32) pad_ |= uint32_t{1} << press.padButton;
}

void PressesHeldBack::KeyUp(int32_t key) {
  if (key > 0 && key < kKeys) keys_[static_cast<size_t>(key)] = false;
}

void PressesHeldBack::PadUp(int32_t button) {
  if (button >= 0 && button < 32) pad_ &= ~(uint32_t{1} << button);
}

bool PressesHeldBack::HoldsKey(int32_t key) const {
  return key > 0 && key < kKeys && keys_[static_cast<size_t>(key)];
}

bool PressesHeldBack::HoldsPad(int32_t button) const {
  return button >= 0 && button < 32 && ((pad_ >> button) & 1u) != 0;
}

bool PressesHeldBack::Any() const {
  return pad_ != 0 || std::find(keys_.begin(), keys_.end(), true) != keys_.end();
}

std::span<const uint8_t> PressesHeldBack::Keys(std::span<const uint8_t> held) {
  const size_t n = std::min(held.size(), seen_.size());
  std::copy_n(held.begin(), n, seen_.begin());
  // Codes past the end of a short `held` count as up, so the loop releases them.
  std::fill(seen_.begin() + static_cast<ptrdiff_t>(n), seen_.end(), uint8_t{0});
  for (size_t k = 0; k < keys_.size(); ++k) {
    if (!keys_[k]) continue;
    if (seen_[k] == 0) {
      keys_[k] = false;
    } else {
      seen_[k] = 0;
    }
  }
  // The span views seen_, so the next call overwrites it.
  return {seen_.data(), n};
}

uint32_t PressesHeldBack::PadButtons(uint32_t held) {
  // Released buttons drop out first: with pad_ 0b011 and held 0b110, pad_ becomes 0b010 and 0b100
  // is returned.
  pad_ &= held;
  return held & ~pad_;
}

}  // namespace xelto
