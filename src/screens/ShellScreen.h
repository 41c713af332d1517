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

#include "platform/KeyCodes.h"
#include "render/Pixels.h"

namespace xelto {

enum class ScreenMove : uint8_t { None, Up, Down, Left, Right, Choose, Close };

struct ScreenEvent {
  ScreenMove move = ScreenMove::None;
  int32_t key = 0;         // the key pressed (a key code), 0 for none
  int32_t padButton = -1;  // the pad button pressed, -1 for none
  bool shift = false;      // Shift held with the key (a screen where the player types)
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
  // The same on a line whose top is pixel row `y` (lines spaced by pixels, not cells).
  void TextAt(int32_t col, int32_t y, std::string_view text, Ink ink);
  void CentredAt(int32_t y, std::string_view text, Ink ink);
  void RightAlignedAt(int32_t endCol, int32_t y, std::string_view text, Ink ink);
  // The colour the font draws `ink` in.
  uint16_t Colour(Ink ink) const;

  BackBuffer& Back() { return back_; }

 private:
  BackBuffer& back_;
  const Surface& font_;
};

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
// closes the screen. A line below the list says what the last choice did, or what the item under
// the cursor is about.
//
// The rows are spaced by pixels: two between them where the list has room (13 rows or fewer),
// one where it scrolls, so that no row's glyphs touch the next one's even at scale 1.
class MenuScreen : public ShellScreen {
 public:
  struct Item {
    std::string label;
    // The value shown at the right; none for an item that is only chosen.
    std::function<std::string()> value;
    // Left (-1) and right (+1); a choice steps +1 when the item has no `choose`.
    std::function<void(int32_t step)> change;
    std::function<void()> choose;
    // Shown below the list while the cursor is on the item and nothing else is said.
    std::string hint = {};
  };
  // Where the parts of a row go, in cells: the panel's columns, the cursor, the labels' first
  // column and the column the values end before.
  struct Layout {
    int32_t panelCol0 = 2, panelCol1 = 38;
    int32_t cursorCol = 3, labelCol = 5, valueEndCol = 36;
  };
  // Rows of items shown at once; a longer list scrolls with the cursor.
  static constexpr int32_t kShownRows = 14;
  // The most rows shown with two pixels between them.
  static constexpr int32_t kRoomyRows = 13;
  // The first row's top, in pixels.
  static constexpr int32_t kFirstItemY = 56;

  explicit MenuScreen(std::string title, std::string help = "FIRE CHOOSE   ESC CLOSE")
      : title_(std::move(title)), help_(std::move(help)) {}

  void SetLayout(const Layout& layout) { layout_ = layout; }
  // The pixels from one row's top to the next one's: 10, or 9 for a list that scrolls.
  int32_t Pitch() const;
  // The top, in pixels, of the `shown`-th row on the screen.
  int32_t ItemY(int32_t shown) const { return kFirstItemY + shown * Pitch(); }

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
  Layout layout_;
  std::vector<Item> items_;
  int32_t cursor_ = 0;
  int32_t top_ = 0;  // the first item shown
  std::string said_;
  Ink saidInk_ = Ink::Alarm;
};

// Pages of text lines under a title. Left and right (and up and down) turn the pages, a choice
// turns to the next one and closes the last, a close closes it.
class PageScreen : public ShellScreen {
 public:
  // The most lines of a page, and the cells of a line.
  static constexpr int32_t kLines = 18, kWidth = 32;

  PageScreen(std::string title, std::vector<std::string> lines)
      : PageScreen(std::move(title), std::vector<std::vector<std::string>>{std::move(lines)}) {}
  PageScreen(std::string title, std::vector<std::vector<std::string>> pages)
      : title_(std::move(title)), pages_(std::move(pages)) {
    if (pages_.empty()) pages_.emplace_back();
  }
  void Handle(const ScreenEvent& e) override;
  void Draw(ScreenCanvas& canvas) const override;
  int32_t Page() const { return page_; }

 private:
  std::string title_;
  std::vector<std::vector<std::string>> pages_;
  int32_t page_ = 0;
};

}  // namespace xelto
