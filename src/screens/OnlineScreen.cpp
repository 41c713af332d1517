/*
 * Runs the page where the player edits the server address and the name. OnlineScreen's menu items
 * read the shared settings whenever their value is asked for, and choosing one opens a
 * TextEntryScreen with two callbacks, one that checks the text and one that stores it. Keys become
 * characters through TypedChar and gather in that screen's own copy, so the settings change only
 * when Enter passes the check. The settings object must outlive the page.
 */
#include "screens/OnlineScreen.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/WordWrap.h"

namespace xelto {

namespace {

constexpr int32_t kMinusKey = 45, kSemicolonKey = 51, kPeriodKey = 55, kSlashKey = 56;
// What shows of a long value on the page: its end, where the host and port are.
constexpr size_t kShownValue = 23, kShownText = 32;

std::string Upper(std::string text) {
  // The cast matters because toupper is undefined for negative values, which a plain char may
  // hold.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

std::string Tail(const std::string& text, size_t most) {
  // The two dots count towards the limit, so `most` must be at least 2. A text of 30 characters
  // with a limit of 23 shows the dots and its last 21.
  return text.size() <= most ? text : ".." + text.substr(text.size() - (most - 2));
}

// What the page says of what leaves the machine, in the panel below the items.
constexpr std::string_view kWhatIsSent =
    "THE REPLAY AND THE NAME ARE SENT TO THE SERVER AFTER EACH GAME. NOTHING IS SENT WHILE THE "
    "SERVER IS EMPTY.";
constexpr size_t kWhatIsSentCols = 32;

}  // namespace

char TypedChar(int32_t key, bool shift, bool upperCase) {
  if (key >= keycode::kA && key <= keycode::kZ) {
    const char ch = static_cast<char>('a' + (key - keycode::kA));
    return upperCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
  }
  // The digit 0 has its code after 9, so the range stops short of it and the switch handles it.
  if (key >= keycode::k1 && key < keycode::k0) return static_cast<char>('1' + (key - keycode::k1));
  switch (key) {
    case keycode::k0: return '0';
    case kMinusKey: return shift ? '_' : '-';
    case kPeriodKey: return '.';
    case kSlashKey: return '/';
    case kSemicolonKey: return ':';
    default: return 0;
  }
}

TextEntryScreen::TextEntryScreen(
    std::string title, std::string text, size_t most, bool upperCase,
    std::function<std::optional<std::string>(const std::string&)> refuse,
    std::function<void(const std::string&)> keep)
    : title_(std::move(title)),
      text_(std::move(text)),
      most_(most),
      upperCase_(upperCase),
      refuse_(std::move(refuse)),
      keep_(std::move(keep)) {
  // Cutting the starting text here keeps the length within most_ from the outset, as the test
  // before each added character does later.
  if (text_.size() > most_) text_.resize(most_);
}

void TextEntryScreen::Handle(const ScreenEvent& e) {
  // A move counts only in an event without a key; an event with both is read by its key, so typing
  // cannot choose or close by accident.
  const bool enter = e.key == keycode::kEnter || e.key == keycode::kPadEnter ||
                     (e.key == 0 && e.move == ScreenMove::Choose);
  if (enter) {
    // A refused text stays in the field for correction and the screen stays open. Without a
    // `refuse` callback anything is accepted.
    if (const auto why = refuse_ ? refuse_(text_) : std::nullopt) {
      said_ = Upper(*why);
      return;
    }
    if (keep_) keep_(text_);
    Close();
    return;
  }
  if (e.key == keycode::kEscape || (e.key == 0 && e.move == ScreenMove::Close)) {
    // Closing without calling keep_ is what leaves the old value in place.
    Close();
    return;
  }
  if (e.key == keycode::kBackspace) {
    // pop_back on an empty string is undefined, hence the test.
    if (!text_.empty()) text_.pop_back();
    said_.clear();
    return;
  }
  const char ch = TypedChar(e.key, e.shift, upperCase_);
  // A key that types nothing also leaves the last message standing; a character added or a
  // Backspace clears it.
  if (ch == 0) return;
  if (text_.size() >= most_) {
    said_ = "AT MOST " + std::to_string(most_) + " CHARACTERS";
    return;
  }
  text_ += ch;
  said_.clear();
}

void TextEntryScreen::Draw(ScreenCanvas& c) const {
  c.Dim();
  c.Panel(2, 8, 38, 20, Ink::Accent);
  c.Centred(10, title_, Ink::Accent);
  // Capitals are for display only: text_ keeps the case it was typed in, and that is what gets
  // checked and stored.
  c.Text(4, 13, Upper(Tail(text_, kShownText)) + "_", Ink::Plain);
  // Two lines at most, on rows 15 and 16, so a long message is cut before it reaches the hint on
  // row 18.
  const std::vector<std::string> said = WrapText(said_, 34);
  for (size_t i = 0; i < std::min<size_t>(said.size(), 2); ++i)
    c.Centred(15 + static_cast<int32_t>(i), said[i], Ink::Alarm);
  c.Centred(18, "ENTER KEEP   ESC AS IT WAS", Ink::Plain);
}

OnlineScreen::OnlineScreen(OnlineSettings& settings)
    : MenuScreen("ONLINE", "FIRE CHANGE   ESC BACK"), settings_(settings) {
  Add({"SERVER",
       [this] {
         return settings_.server ? Upper(Tail(settings_.server->Text(), kShownValue))
                                 : std::string("NONE");
       },
       nullptr,
       [this] {
         // The callback that stores the text captures this page, so the page must still exist when
         // Enter is pressed. Letters are typed small here.
         Open(std::make_unique<TextEntryScreen>(
             "THE SCORE BOARD'S ADDRESS", settings_.server ? settings_.server->Text() : "",
             kMaxServerAddress, false,
             [](const std::string& text) -> std::optional<std::string> {
               std::string why;
               // Empty text is accepted before parsing because it means no server. The parsed
               // address is dropped here, as only success matters.
               if (text.empty() || ParseServerAddress(text, &why)) return std::nullopt;
               return why;
             },
             [this](const std::string& text) {
               std::string why;
               // Empty text clears the setting, and the item then shows NONE. Other text has
               // already passed the same parser, so `why` goes unread.
               settings_.server = text.empty() ? std::nullopt : ParseServerAddress(text, &why);
             }));
       },
       "EMPTY: NOTHING IS EVER SENT"});
  Add({"NAME",
       [this] { return settings_.name.empty() ? std::string("NONE") : Upper(settings_.name); },
       nullptr,
       [this] {
         // Newly typed letters become capitals, but a stored name with small letters keeps them,
         // although it is shown in capitals.
         Open(std::make_unique<TextEntryScreen>(
             "YOUR NAME ON THE BOARD", settings_.name, kMaxPlayerName, true,
             [](const std::string& text) -> std::optional<std::string> {
               if (text.empty() || ValidPlayerName(text)) return std::nullopt;
               return "LETTERS, DIGITS, - _ . FROM A LETTER OR DIGIT";
             },
             [this](const std::string& text) { settings_.name = text; }));
       },
       "LISTED WITH EACH GAME SENT"});
  Add({"BACK", nullptr, nullptr, [this] { Close(); }});
}

void OnlineScreen::Handle(const ScreenEvent& e) {
  // Close is taken here first, so the base menu never sees it.
  if (e.move == ScreenMove::Close) {
    Close();
    return;
  }
  MenuScreen::Handle(e);
}

void OnlineScreen::Draw(ScreenCanvas& c) const {
  MenuScreen::Draw(c);
  // The lines start at 112 and stand 10 apart, so a third one falls at 132. They are drawn after
  // the menu and so lie over it.
  const std::vector<std::string> lines = WrapText(kWhatIsSent, kWhatIsSentCols);
  for (size_t i = 0; i < lines.size(); ++i)
    c.CentredAt(112 + 10 * static_cast<int32_t>(i), lines[i], Ink::Plain);
}

}  // namespace xelto
