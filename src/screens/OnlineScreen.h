// The options' Online page: the score board's address and the player's name, each typed in the
// game's font, and what is sent, said plainly. The token the board issued is never shown.
// Everything changes the live settings; the options screen saves them when it closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/OnlineSettings.h"
#include "screens/ShellScreen.h"

namespace xelto {

// The character a key types in a text field (letters in `upperCase` or not), or 0 when it types
// none: letters, digits, '-' ('_' with Shift), '.', '/', and ':' on the key of ';' (with or
// without Shift).
char TypedChar(int32_t key, bool shift, bool upperCase);

// One line of text, typed. Enter (or the pad's A) keeps it when `refuse` finds nothing wrong
// with it (else its words are said); Esc (the pad's B) leaves it as it was; Backspace takes the
// last character back.
class TextEntryScreen final : public ShellScreen {
 public:
  TextEntryScreen(std::string title, std::string text, size_t most, bool upperCase,
                  std::function<std::optional<std::string>(const std::string&)> refuse,
                  std::function<void(const std::string&)> keep);
  void Handle(const ScreenEvent& e) override;
  void Draw(ScreenCanvas& c) const override;
  const std::string& Text() const { return text_; }
  const std::string& Said() const { return said_; }

 private:
  std::string title_, text_;
  size_t most_;
  bool upperCase_;
  std::function<std::optional<std::string>(const std::string&)> refuse_;
  std::function<void(const std::string&)> keep_;
  std::string said_;
};

class OnlineScreen final : public MenuScreen {
 public:
  explicit OnlineScreen(OnlineSettings& settings);
  void Handle(const ScreenEvent& e) override;
  void Draw(ScreenCanvas& c) const override;

 private:
  OnlineSettings& settings_;
};

}  // namespace xelto
