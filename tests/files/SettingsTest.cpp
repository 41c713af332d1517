// The game's own settings, read once: in the game's order, stopping at the first number that is
// not a whole one, the switches on only at "on", the rank held to 1..99.
#include <gtest/gtest.h>

#include "files/Settings.h"

namespace xelto {
namespace {

// Each row ends its reading at a different point, so the fields after the stop must still hold
// their defaults: with shot=2 and no dash key the stop is kDash, shotButton is 2, and the valid
// his=500 is never taken over.
TEST(GameSettings, ReadInTheGamesOrderUpToTheFirstThatIsNotANumber) {
  using Stop = SettingsRead::Stop;
  const struct {
    const char* text;
    Stop stop;
    // True once his has been converted, so it holds for kRank as well as kNone: gamelv=hard still
    // leaves hiScore at 900.
    bool hiScoreRead;
    // Fields left out of a row expect the GameSettings defaults, which shot=0 and dash=1 match.
    // Out-of-range ranks are clamped and do not stop the reading: 0 gives 1, 150 gives 99.
    GameSettings values;
  } cases[] = {
      {"[button]\nshot=3\ndash=4\n[env]\nhis=500\ngamelv=7\n",
       Stop::kNone,
       true,
       {.shotButton = 3, .dashButton = 4, .hiScore = 500, .rank = 7}},
      {"[button]\nshot=x\ndash=4\n[env]\nhis=500\ngamelv=7\n", Stop::kShot, false, {}},
      {"[button]\nshot=2\n[env]\nhis=500\ngamelv=7\n", Stop::kDash, false, {.shotButton = 2}},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=1e3\n", Stop::kHiScore, false, {}},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=900\ngamelv=hard\n",
       Stop::kRank,
       true,
       {.hiScore = 900}},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=0\n", Stop::kNone, true, {.rank = 1}},
      {"[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=150\n", Stop::kNone, true, {.rank = 99}},
      {"[disp]\nfullscreen=on\n[button]\nshot=0\ndash=1\n[env]\n60fps=On\n60fps2=on\ntestflg=1\n"
       "his=0\ngamelv=1\n",
       Stop::kNone,
       true,
       {.fullScreen = true, .waitVBlank = true}},
  };
  for (const auto& c : cases) {
    const SettingsRead r = ReadGameSettings(IniFile::FromText("Xelto.ini", c.text));
    EXPECT_EQ(r.stop, c.stop) << c.text;
    EXPECT_EQ(r.hiScoreRead(), c.hiScoreRead) << c.text;
    // Compared after a stop too, since the values read before it must survive.
    const GameSettings& v = r.values;
    EXPECT_EQ(v.fullScreen, c.values.fullScreen) << c.text;
    EXPECT_EQ(v.shotButton, c.values.shotButton) << c.text;
    EXPECT_EQ(v.dashButton, c.values.dashButton) << c.text;
    EXPECT_EQ(v.pace16ms, c.values.pace16ms) << c.text;
    EXPECT_EQ(v.waitVBlank, c.values.waitVBlank) << c.text;
    EXPECT_EQ(v.debugOverlay, c.values.debugOverlay) << c.text;
    EXPECT_EQ(v.hiScore, c.values.hiScore) << c.text;
    EXPECT_EQ(v.rank, c.values.rank) << c.text;
  }
  // The message quotes the rejected text twice, then names the file, section and key.
  const SettingsRead bad = ReadGameSettings(IniFile::FromText("X.ini", "[button]\nshot=z\n"));
  EXPECT_EQ(SettingsError(bad, "X.ini"),
            "'z' は整数ではありません\nX.ini [button] shot: 'z' is not a whole number");
}

}  // namespace
}  // namespace xelto
