// The key table and everything made from it or checked against it: the help, the controls pages,
// the title's line of keys and the strips, the README's table and the manual page. A key added
// to the table and left out of a document fails here, with the text the document should hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/KeyTable.h"
#include "files/WindowOptions.h"
#include "screens/OptionsScreen.h"
#include "screens/ShellScreen.h"

namespace xelto {
namespace {

std::string ReadSource(const std::string& rel) {
  std::ifstream f(std::filesystem::path(XELTO_SOURCE_DIR) / rel, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(KeyTable, TheReadmeAndTheManualPageHoldTheTable) {
  const std::string readme = ReadSource("README.md");
  ASSERT_FALSE(readme.empty());
  EXPECT_TRUE(Has(readme, KeysMarkdown())) << "README.md's Controls table should read:\n"
                                           << KeysMarkdown();
  const std::string man = ReadSource("packaging/xelto.6");
  ASSERT_FALSE(man.empty());
  EXPECT_TRUE(Has(man, KeysManPage())) << "packaging/xelto.6 should hold:\n" << KeysManPage();
  // Every option of the command line, and what the game writes into its settings.
  for (std::string_view name : WindowOptionNames()) {
    std::string roff = "\\-\\-" + std::string(name.substr(2));
    EXPECT_TRUE(Has(man, roff)) << name << " missing from the manual page";
  }
  EXPECT_FALSE(Has(man, "Only \"his\" is ever written"));
  EXPECT_TRUE(Has(man, "[options]"));
}

TEST(KeyTable, TheHelpNamesEveryKey) {
  const std::string usage = WindowUsage(GameFolders{});
  for (const KeyRow& row : kKeyTable) {
    EXPECT_TRUE(Has(usage, row.action)) << row.action;
    EXPECT_TRUE(Has(usage, row.keyboard)) << row.keyboard;
  }
  EXPECT_TRUE(Has(usage, "  F2; pad Y")) << usage;
}

// The lines on the screens fit where they go, in the font's capitals.
TEST(KeyTable, TheScreensLinesFitInTheFont) {
  for (const KeyRow& row : kKeyTable) {
    EXPECT_LE(row.label.size(), 8u) << row.label;
    for (const std::string& line : ScreenLines(row, PageScreen::kWidth)) {
      EXPECT_LE(line.size(), static_cast<size_t>(PageScreen::kWidth)) << line;
      for (const char c : line) EXPECT_TRUE(c >= 32 && c <= 95) << line;
    }
  }
  EXPECT_EQ(StripLines(kTitleStrip, 40),
            (std::vector<std::string>{"F1 OPTIONS  F2 PRACTICE  F3 REPLAYS"}));
  for (const uint8_t strip : {kPracticeStrip, kTheatreStrip}) {
    const auto lines = StripLines(strip, 38);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 3u) << "a strip covers at most three rows of the picture";
    for (const std::string& line : lines) EXPECT_LE(line.size(), 38u) << line;
  }
  EXPECT_TRUE(StripLines(kPracticeStrip, 38).front().starts_with("BKSP REWIND"));
  // The key of both strips comes after each one's own.
  EXPECT_TRUE(StripLines(kPracticeStrip, 38).back().ends_with("F10 KEYS"));
  EXPECT_TRUE(StripLines(kTheatreStrip, 38).front().starts_with("SPACE PAUSE"));
  EXPECT_TRUE(StripLines(kTheatreStrip, 38).back().ends_with("F10 KEYS"));
}

// The controls pages: every row of the table, a section for each place, and the player's own
// keys where he bound them (a pause key left at Esc named once).
TEST(KeyTable, TheControlsPagesShowThePlayersKeys) {
  KeyMap map;
  Options o;
  o.padFire = padbutton::kX;
  map.keys[static_cast<size_t>(Control::Fire)] = keycode::kA + 10;  // K
  const auto pages = OptionsScreen::ControlsPages(map, o);
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const auto& page : pages) {
    EXPECT_LE(page.size(), static_cast<size_t>(PageScreen::kLines));
    for (const std::string& line : page) all += line + "\n";
  }
  for (const KeyRow& row : kKeyTable) EXPECT_TRUE(Has(all, row.label)) << row.label;
  for (const KeyPlace place :
       {KeyPlace::Title, KeyPlace::Pause, KeyPlace::Practice, KeyPlace::Theatre}) {
    EXPECT_TRUE(Has(all, KeyPlaceHeading(place))) << KeyPlaceHeading(place);
  }
  EXPECT_TRUE(Has(all, "FIRE     K, SPACE, PAD X\n")) << all;
  EXPECT_TRUE(Has(all, "PAUSE    ESC, PAD START\n")) << all;
  EXPECT_TRUE(Has(all, "GO ON    OTHER KEYS, PAD START\n")) << all;
  EXPECT_TRUE(Has(all, "RETRY    F2\n")) << all;
  map.keys[static_cast<size_t>(Control::Pause)] = keycode::kA + 15;  // P
  EXPECT_EQ(ScreenKeys(kKeyTable[3], map, o), "P, ESC, PAD START");
}

}  // namespace
}  // namespace xelto
