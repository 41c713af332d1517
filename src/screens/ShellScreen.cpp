/*
 * Turns raw keys and pad buttons into moves, paints panels and font text into the back buffer, and
 * gives item lists and text pages their behaviour. Handle changes a screen's own state or runs an
 * item's callback, and the const Draw paints from that state. Draw darkens the buffer in place
 * before it adds the panel, so drawing twice without restoring the picture dims the game behind it
 * further.
 */
#include "screens/ShellScreen.h"

#include <algorithm>

#include "lib/WordWrap.h"
#include "render/FontText.h"

namespace xelto {

namespace {

constexpr int32_t kCell = 8;
// The font surface holds each ink as a band of two rows of glyphs, 16 pixels high.
constexpr int32_t kBandH = 16;

// Where a menu's parts sit on the grid.
constexpr int32_t kPanelCol0 = 2, kPanelCol1 = 38, kPanelRow0 = 2, kPanelRow1 = 28;
constexpr int32_t kTitleRow = 4;
constexpr int32_t kLabelCol = 5;
// What was said takes rows 24 and 25, so the help line cannot start above row 26.
constexpr int32_t kSaidRow = 24, kHelpRow = 26;
// A page's first line's top, and the line below which none goes, in pixels.
constexpr int32_t kPageTopY = 48, kPageBottomY = kSaidRow * kCell;
// The line of what the last choice did: two rows of text inside the panel's frame.
constexpr size_t kSaidCols = 34, kSaidRows = 2;

}  // namespace

// A key outside this list gives None, but its code still travels in the event, which is how a
// screen can bind it or react to F1.
ScreenMove ScreenMoveOfKey(int32_t key) {
  switch (key) {
    case keycode::kUp: return ScreenMove::Up;
    case keycode::kDown: return ScreenMove::Down;
    case keycode::kLeft: return ScreenMove::Left;
    case keycode::kRight: return ScreenMove::Right;
    case keycode::kEnter:
    case keycode::kPadEnter:
    case keycode::kSpace:
    case keycode::kZ: return ScreenMove::Choose;
    case keycode::kEscape:
    case keycode::kBackspace: return ScreenMove::Close;
    default: return ScreenMove::None;
  }
}

ScreenMove ScreenMoveOfPad(int32_t button) {
  switch (button) {
    case padbutton::kUp: return ScreenMove::Up;
    case padbutton::kDown: return ScreenMove::Down;
    case padbutton::kLeft: return ScreenMove::Left;
    case padbutton::kRight: return ScreenMove::Right;
    case padbutton::kA: return ScreenMove::Choose;
    case padbutton::kB:
    case padbutton::kBack: return ScreenMove::Close;
    default: return ScreenMove::None;
  }
}

// The mask clears bits 15, 10 and 4, where the shift leaves no bit of the channel's own: white,
// 0xFFFF, becomes 0x7BEF, that is 15, 31 and 15.
void ScreenCanvas::Dim() {
  // Each of the 5-6-5 channels shifted down by one, without spilling into the next.
  for (uint16_t& p : back_.px) p = static_cast<uint16_t>((p >> 1) & 0x7BEF);
}

void ScreenCanvas::Panel(int32_t col0, int32_t row0, int32_t col1, int32_t row1, Ink ink) {
  // Clamping keeps the writes below inside the picture; a box that reaches past an edge is cut
  // there and gets its frame along that edge.
  const int32_t x0 = std::clamp(col0 * kCell, 0, kBackW), x1 = std::clamp(col1 * kCell, 0, kBackW);
  const int32_t y0 = std::clamp(row0 * kCell, 0, kBackH), y1 = std::clamp(row1 * kCell, 0, kBackH);
  if (x0 >= x1 || y0 >= y1) return;
  const uint16_t frame = Colour(ink);
  for (int32_t y = y0; y < y1; ++y) {
    uint16_t* row = back_.px.data() + static_cast<size_t>(y) * kBackW;
    const bool edge = y == y0 + 2 || y == y1 - 3;
    for (int32_t x = x0; x < x1; ++x) {
      const bool side = x == x0 + 2 || x == x1 - 3;
      // The frame runs two pixels inside the box, and this test keeps its lines from crossing the
      // black margin. Cells 2 to 38 cover pixels 16 to 303, with the side lines at 18 and 301.
      const bool inFrame = y >= y0 + 2 && y <= y1 - 3 && x >= x0 + 2 && x <= x1 - 3;
      row[x] = inFrame && (edge || side) ? frame : 0;
    }
  }
}

void ScreenCanvas::Text(int32_t col, int32_t row, std::string_view text, Ink ink) {
  DrawFontText(back_, col, row, text, static_cast<int32_t>(ink), font_, false);
}

void ScreenCanvas::Centred(int32_t row, std::string_view text, Ink ink) {
  DrawFontText(back_, 0, row, text, static_cast<int32_t>(ink), font_, true);
}

void ScreenCanvas::RightAligned(int32_t endCol, int32_t row, std::string_view text, Ink ink) {
  // One byte is one column: two digits ending before column 36 start at 34.
  Text(endCol - static_cast<int32_t>(text.size()), row, text, ink);
}

void ScreenCanvas::TextAt(int32_t col, int32_t y, std::string_view text, Ink ink) {
  DrawFontTextAt(back_, col * kCell, y, text, static_cast<int32_t>(ink), font_);
}

void ScreenCanvas::CentredAt(int32_t y, std::string_view text, Ink ink) {
  // An odd remainder goes to the right: 5 characters start at column 17, with 17 cells free before
  // them and 18 after.
  TextAt((kCols - static_cast<int32_t>(text.size())) / 2, y, text, ink);
}

void ScreenCanvas::RightAlignedAt(int32_t endCol, int32_t y, std::string_view text, Ink ink) {
  TextAt(endCol - static_cast<int32_t>(text.size()), y, text, ink);
}

// The brightest pixel of the ink's band: the glyphs' main colour.
uint16_t ScreenCanvas::Colour(Ink ink) const {
  const int32_t top = kBandH * static_cast<int32_t>(ink);
  uint16_t best = 0xFFFF;
  // Starting below 0 lets even a black pixel replace the white default, which is returned only
  // when the band holds no pixels. Of equally bright pixels the first one wins.
  int32_t bestSum = -1;
  for (int32_t y = top; y < std::min(top + kBandH, font_.Height()); ++y) {
    for (int32_t x = 0; x < font_.Width(); ++x) {
      const Rgb888 c = ExpandRgb565(font_.At(x, y));
      const int32_t sum = c.r + c.g + c.b;
      if (sum > bestSum) {
        bestSum = sum;
        best = font_.At(x, y);
      }
    }
  }
  return best;
}

int32_t MenuScreen::Pitch() const {
  // 13 rows at 10 pixels start between 56 and 176; 14 rows at 9 start between 56 and 173, which
  // leaves the lower scroll mark its place at 182, above the said line at 192.
  return static_cast<int32_t>(items_.size()) <= kRoomyRows ? kCell + 2 : kCell + 1;
}

void MenuScreen::Handle(const ScreenEvent& e) {
  const auto count = static_cast<int32_t>(items_.size());
  if (e.move == ScreenMove::Close) {
    Close();
    return;
  }
  // An empty list has no item to refer to, and the cursor's remainder would divide by zero. The
  // close comes earlier, so an empty menu can still be left.
  if (count == 0) return;
  // The callbacks run from inside items_, so they must not add items to this menu: a growing
  // vector could destroy the function being run.
  Item& item = items_[static_cast<size_t>(cursor_)];
  switch (e.move) {
    case ScreenMove::Up:
    case ScreenMove::Down:
      // Up adds count - 1 rather than taking 1 away, so the remainder is never negative: with 5
      // items, up from 0 gives 4.
      cursor_ = (cursor_ + (e.move == ScreenMove::Up ? count - 1 : 1)) % count;
      said_.clear();
      // The list scrolls just far enough to show the cursor. With 20 items, moving from 13 to 14
      // sets top_ to 1, and wrapping up from 0 to 19 sets it to 6.
      if (cursor_ < top_) top_ = cursor_;
      if (cursor_ >= top_ + kShownRows) top_ = cursor_ - kShownRows + 1;
      break;
    case ScreenMove::Left:
    case ScreenMove::Right:
      if (item.change) item.change(e.move == ScreenMove::Left ? -1 : 1);
      break;
    case ScreenMove::Choose:
      if (item.choose) {
        item.choose();
      } else if (item.change) {
        item.change(1);
      }
      break;
    default: break;
  }
}

void MenuScreen::Draw(ScreenCanvas& c) const {
  const Layout& l = layout_;
  c.Dim();
  c.Panel(l.panelCol0, kPanelRow0, l.panelCol1, kPanelRow1, Ink::Accent);
  c.Centred(kTitleRow, title_, Ink::Accent);
  const auto count = static_cast<int32_t>(items_.size());
  for (int32_t i = top_; i < std::min(count, top_ + kShownRows); ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    const int32_t y = ItemY(i - top_);
    const Ink ink = i == cursor_ ? Ink::Accent : Ink::Plain;
    if (i == cursor_) c.TextAt(l.cursorCol, y, ">", Ink::Accent);
    c.TextAt(l.labelCol, y, item.label, ink);
    if (item.value) c.RightAlignedAt(l.valueEndCol, y, item.value(), ink);
  }
  if (top_ > 0) c.TextAt(l.valueEndCol, kFirstItemY - kCell, "^", Ink::Plain);
  if (top_ + kShownRows < count) c.TextAt(l.valueEndCol, ItemY(kShownRows), "V", Ink::Plain);
  if (!said_.empty()) {
    // The whole of what was said, over two rows; only a text longer than both loses its end.
    std::vector<std::string> said = WrapText(said_, kSaidCols);
    // Cutting the last row to 31 characters leaves room for the three dots within the 34 columns.
    if (said.size() > kSaidRows) {
      said.resize(kSaidRows);
      said.back().resize(std::min(said.back().size(), kSaidCols - 3));
      said.back() += "...";
    }
    for (size_t i = 0; i < said.size(); ++i)
      c.Centred(kSaidRow + static_cast<int32_t>(i), said[i], saidInk_);
  } else if (cursor_ < count && !items_[static_cast<size_t>(cursor_)].hint.empty()) {
    c.Centred(kSaidRow, items_[static_cast<size_t>(cursor_)].hint, Ink::Plain);
  }
  c.Centred(kHelpRow, help_, Ink::Plain);
}

void PageScreen::Handle(const ScreenEvent& e) {
  // The constructor makes sure of at least one page, so `last` is never negative and page_ is a
  // valid index for Draw.
  const auto last = static_cast<int32_t>(pages_.size()) - 1;
  switch (e.move) {
    case ScreenMove::Left:
    case ScreenMove::Up: page_ = std::max(0, page_ - 1); break;
    case ScreenMove::Right:
    case ScreenMove::Down: page_ = std::min(last, page_ + 1); break;
    case ScreenMove::Choose:
      if (page_ == last) {
        Close();
      } else {
        ++page_;
      }
      break;
    case ScreenMove::Close: Close(); break;
    default: break;
  }
}

void PageScreen::Draw(ScreenCanvas& c) const {
  c.Dim();
  c.Panel(kPanelCol0, kPanelRow0, kPanelCol1, kPanelRow1, Ink::Accent);
  c.Centred(kTitleRow, title_, Ink::Accent);
  const std::vector<std::string>& lines = pages_[static_cast<size_t>(page_)];
  const auto n = static_cast<int32_t>(lines.size());
  // Two pixels between the lines where they have room, one or none where there are many.
  const int32_t room = kPageBottomY - kPageTopY;
  // The room is 144 pixels: 14 lines need 138 at a pitch of 10, 16 lines need 143 at 9, and 17 or
  // 18 lines go to 8.
  const int32_t pitch = n * (kCell + 2) - 2 <= room   ? kCell + 2
                        : n * (kCell + 1) - 1 <= room ? kCell + 1
                                                      : kCell;
  // Stops before a line that would cross the bottom: at a pitch of 8 the 18th line ends exactly at
  // 192 and a 19th is left out.
  for (int32_t i = 0; i < n && kPageTopY + i * pitch + kCell <= kPageBottomY; ++i) {
    c.TextAt(kLabelCol - 1, kPageTopY + i * pitch, lines[static_cast<size_t>(i)], Ink::Plain);
  }
  if (pages_.size() > 1) {
    const std::string help = "< > PAGE " + std::to_string(page_ + 1) + "/" +
                             std::to_string(pages_.size()) + "   ESC CLOSE";
    c.Centred(kHelpRow, help, Ink::Plain);
  } else {
    c.Centred(kHelpRow, "ESC CLOSE", Ink::Plain);
  }
}

}  // namespace xelto
