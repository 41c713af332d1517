// Screens of the shell over the frozen game (the options, a menu, a page of text): drawn in the
// game's own font and colours on its 320 x 240 picture, so the display scales them with the game.
// While one is open the game's frame step does not run (session/ScreenHost.h drives them).
//
// A screen gets the player's presses as ScreenEvents: a move (the cursor keys, the pad's d-pad or
// stick), a choice (fire, Enter), a close (Esc, the pad's B or Back), and with each key press its
// key code and with each pad button its number, for a screen that binds keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/Pixels.h"

namespace xelto {

enum class ScreenMove : uint8_t { None, Up, Down, Left, Right, Choose, Close };

// Key codes are USB HID keyboard usages, the numbers SDL gives its scancodes: the key's place on
// the keyboard, whatever its layout prints on it.
namespace keycode {
inline constexpr int32_t kA = 4, kZ = 29, k1 = 30, k0 = 39;
inline constexpr int32_t kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
inline constexpr int32_t kF1 = 58, kF12 = 69;
inline constexpr int32_t kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
inline constexpr int32_t kPadEnter = 88;
inline constexpr int32_t kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftSuper = 227;
inline constexpr int32_t kRightCtrl = 228, kRightShift = 229, kRightAlt = 230, kRightSuper = 231;
}  // namespace keycode

// Game controller buttons in SDL's order.
namespace padbutton {
inline constexpr int32_t kA = 0, kB = 1, kX = 2, kY = 3, kBack = 4, kGuide = 5, kStart = 6;
inline constexpr int32_t kUp = 11, kDown = 12, kLeft = 13, kRight = 14;
inline constexpr int32_t kCount = 21;
}  // namespace padbutton

struct ScreenEvent {
  ScreenMove move = ScreenMove::None;
  int32_t key = 0;         // the key pressed (a key code), 0 for none
  int32_t padButton = -1;  // the pad button pressed, -1 for none
};

// The moves of the fixed keys every screen knows: cursor keys, Enter, Space, Z, Esc, Backspace.
ScreenMove ScreenMoveOfKey(int32_t key);
// The moves of the pad's buttons: d-pad, A (choose), B and Back (close).
ScreenMove ScreenMoveOfPad(int32_t button);

// The game's three colours of text.
enum class Ink : int32_t { Plain = 0, Alarm = 1, Accent = 2 };

// What a screen draws on: the frozen picture, on the 40 x 30 grid of 8 x 8 text cells.
class ScreenCanvas {
 public:
  static constexpr int32_t kCols = 40, kRows = 30;

  ScreenCanvas(BackBuffer& back, const Surface& font) : back_(back), font_(font) {}

  // Halves every colour of the picture: the game behind, still seen.
  void Dim();
  // A black box over cells [col0, col1) x [row0, row1) with a frame line in `ink`.
  void Panel(int32_t col0, int32_t row0, int32_t col1, int32_t row1, Ink ink);
  // Text at a cell; only bytes 32..95 (capitals, digits, signs) have glyphs.
  void Text(int32_t col, int32_t row, std::string_view text, Ink ink);
  void Centred(int32_t row, std::string_view text, Ink ink);
  // Text that ends at column `endCol` (exclusive).
  void RightAligned(int32_t endCol, int32_t row, std::string_view text, Ink ink);
  // The colour the font draws `ink` in.
  uint16_t Colour(Ink ink) const;

  BackBuffer& Back() { return back_; }

 private:
  BackBuffer& back_;
  const Surface& font_;
};

// `text` in lines of at most `cols` characters, broken between words (a word longer than a line
// across lines).
std::vector<std::string> WrapText(std::string_view text, size_t cols);

// One screen. The host hands it the frame's events, then has it draw; a closed screen is taken
// off, and a screen it opened goes on top of it.
class ShellScreen {
 public:
  ShellScreen() = default;
  ShellScreen(ShellScreen&&) = default;
  ShellScreen& operator=(ShellScreen&&) = default;
  virtual ~ShellScreen() = default;
  virtual void Handle(const ScreenEvent& e) = 0;
  virtual void Draw(ScreenCanvas& canvas) const = 0;
  // Once a frame while the screen is on top, after its events.
  virtual void Tick() {}

  bool Closed() const { return closed_; }
  void Close() { closed_ = true; }
  // The screen this one opened since it was last asked, for the host to put on top.
  std::unique_ptr<ShellScreen> TakeOpened() { return std::move(opened_); }

 protected:
  void Open(std::unique_ptr<ShellScreen> screen) { opened_ = std::move(screen); }

 private:
  bool closed_ = false;
  std::unique_ptr<ShellScreen> opened_;
};

// A list of items under a title. Up and down move the cursor (round from the last to the first),
// left and right step the item's value, a choice chooses it (or steps its value on), a close
// closes the screen. A line below the list says what the last choice did.
class MenuScreen : public ShellScreen {
 public:
  struct Item {
    std::string label;
    // The value shown at the right; none for an item that is only chosen.
    std::function<std::string()> value;
    // Left (-1) and right (+1); a choice steps +1 when the item has no `choose`.
    std::function<void(int32_t step)> change;
    std::function<void()> choose;
  };
  // Rows of items shown at once; a longer list scrolls with the cursor.
  static constexpr int32_t kShownRows = 15;

  explicit MenuScreen(std::string title, std::string help = "FIRE CHOOSE   ESC CLOSE")
      : title_(std::move(title)), help_(std::move(help)) {}

  void Add(Item item) { items_.push_back(std::move(item)); }
  // The line below the list, until the cursor moves.
  void Say(std::string line, Ink ink = Ink::Alarm) {
    said_ = std::move(line);
    saidInk_ = ink;
  }
  const std::string& Said() const { return said_; }
  int32_t Cursor() const { return cursor_; }
  size_t Size() const { return items_.size(); }

  void Handle(const ScreenEvent& e) override;
  void Draw(ScreenCanvas& canvas) const override;

 private:
  std::string title_, help_;
  std::vector<Item> items_;
  int32_t cursor_ = 0;
  int32_t top_ = 0;  // the first item shown
  std::string said_;
  Ink saidInk_ = Ink::Alarm;
};

// A page of text lines under a title; any choice or close closes it.
class PageScreen : public ShellScreen {
 public:
  PageScreen(std::string title, std::vector<std::string> lines)
      : title_(std::move(title)), lines_(std::move(lines)) {}
  void Handle(const ScreenEvent& e) override;
  void Draw(ScreenCanvas& canvas) const override;

 private:
  std::string title_;
  std::vector<std::string> lines_;
};

}  // namespace xelto
