/*
 * Lays out the rows of kKeyTable as text for several readers: the lines of a screen, a strip of
 * short hints, the help text, a Markdown table and a manual page section. Only ScreenLines, by way
 * of ScreenKeys, shows the keys and pad buttons now set in the KeyMap and Options. The others
 * print the row's fixed wording, so they do not change with the player's settings.
 */
#include "files/KeyTable.h"

#include <algorithm>
#include <utility>

#include "lib/WordWrap.h"

namespace xelto {

namespace {

// The label's cells before the keys on a screen's line: 8 letters and a space.
constexpr size_t kLabelCells = 9;
// The help's column of keys, before the action.
constexpr size_t kHelpKeysCells = 46;

// The comma-separated items of `text`, each once, in their order.
std::string OnceEach(const std::string& text) {
  // An item is compared whole, so "X, Z, X" becomes "X, Z". After the last item `start` lands past
  // the end of the text, which ends the loop.
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(", ", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    start = end + 2;
  }
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The joint is written only when the row has a pad entry, so a row for the keyboard alone ends
// without a dangling "; pad ".
std::string WithPad(const KeyRow& row, std::string_view joint) {
  std::string s(row.keyboard);
  if (!row.pad.empty()) s += std::string(joint) + std::string(row.pad);
  return s;
}

}  // namespace

std::string_view KeyPlaceHeading(KeyPlace place) {
  switch (place) {
    case KeyPlace::Play: return "";
    case KeyPlace::Title: return "ON THE TITLE SCREEN";
    case KeyPlace::Pause: return "IN THE PAUSE";
    case KeyPlace::Practice: return "IN PRACTICE";
    case KeyPlace::Theatre: return "IN THE THEATRE";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

// A negative pad setting falls back to button 0 for fire and 1 for dash.
std::string ScreenKeys(const KeyRow& row, const KeyMap& map, const Options& options) {
  const auto key = [&map](Control c) { return KeyName(map.KeyOf(c)); };
  const std::pair<std::string_view, std::string> names[] = {
      {"{UP}", key(Control::Up)},
      {"{DOWN}", key(Control::Down)},
      {"{LEFT}", key(Control::Left)},
      {"{RIGHT}", key(Control::Right)},
      {"{FIRE}", key(Control::Fire)},
      {"{DASH}", key(Control::Dash)},
      {"{PAUSE}", key(Control::Pause)},
      {"{PADFIRE}", PadButtonName(options.padFire >= 0 ? options.padFire : 0)},
      {"{PADDASH}", PadButtonName(options.padDash >= 0 ? options.padDash : 1)},
  };
  std::string s(row.keys);
  for (const auto& [brace, name] : names) {
    for (size_t at = s.find(brace); at != std::string::npos; at = s.find(brace, at)) {
      s.replace(at, brace.size(), name);
      // The search goes on after the inserted name, so text that came from a name is not searched
      // again for the same placeholder.
      at += name.size();
    }
  }
  // Repeats can appear only now that the names are in: two controls on one key give the same item
  // twice.
  return OnceEach(s);
}

std::vector<std::string> ScreenLines(const KeyRow& row, int32_t width, const KeyMap& map,
                                     const Options& options) {
  // The width counts as at least 17, which leaves the keys 8 cells or more; a width of 40 leaves
  // 31.
  const size_t room = static_cast<size_t>(std::max<int32_t>(width, kLabelCells + 8)) - kLabelCells;
  std::vector<std::string> lines = WrapText(ScreenKeys(row, map, options), room);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string head = i == 0 ? std::string(row.label) : std::string();
    // Later lines get nine spaces, so their keys line up under the first line's. A longer label is
    // cut to nine characters.
    head.resize(kLabelCells, ' ');
    lines[i] = head + lines[i];
  }
  return lines;
}

std::vector<std::string> StripLines(uint8_t strip, int32_t width) {
  std::vector<std::string> lines;
  std::string line;
  // Clearing the lowest set bit leaves something only when a row has two or more: 6 & 5 is 4, so
  // shared; 4 & 3 is 0, so not.
  const auto shared = [](const KeyRow& row) { return (row.strips & (row.strips - 1)) != 0; };
  // Rows of one strip alone come first, then those shared with other strips, each group in table
  // order.
  for (const bool sharedPass : {false, true}) {
    for (const KeyRow& row : kKeyTable) {
      if ((row.strips & strip) == 0 || shared(row) != sharedPass) continue;
      const std::string item = std::string(row.stripKey) + " " + std::string(row.label);
      // The 2 is the gap between items: at width 20, a line of 8 takes an item of 10 but not one
      // of 11. An item too wide for any line still gets one of its own.
      if (!line.empty() && line.size() + 2 + item.size() > static_cast<size_t>(width)) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += (line.empty() ? "" : "  ") + item;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string KeysHelpText() {
  std::string s = "Controls (the keyboard; the gamepad):\n";
  for (const KeyRow& row : kKeyTable) {
    std::string keys = "  " + WithPad(row, "; pad ");
    // Keys too long for the column push their action to the right, still two spaces apart.
    keys.resize(std::max(keys.size() + 2, kHelpKeysCells), ' ');
    s += keys + std::string(row.action) + "\n";
  }
  return s;
}

std::string KeysMarkdown() {
  std::string s = "| Action | Keyboard | Gamepad |\n|---|---|---|\n";
  for (const KeyRow& row : kKeyTable) {
    // A row without a pad entry keeps an empty third cell, so the table stays at three columns.
    s += "| " + std::string(row.action) + " | " + std::string(row.keyboard) + " |" +
         (row.pad.empty() ? "" : " " + std::string(row.pad)) + " |\n";
  }
  return s;
}

std::string KeysManPage() {
  std::string s = ".SH CONTROLS\n";
  for (const KeyRow& row : kKeyTable) {
    // .TP takes the next line, the keys in bold, as the tag and the action as the indented text
    // under it.
    s += ".TP\n.B " + WithPad(row, "; gamepad ") + "\n" + std::string(row.action) + ".\n";
  }
  return s;
}

}  // namespace xelto
