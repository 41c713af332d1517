// The pad's Start and Back as the window's keys: each sequence of presses in play or in the
// pause screen and the keys the game's key handler gets for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/GameShell.h"
#include "shell/PadKeys.h"

namespace xelto {
namespace {

// S: Start pressed, B: Back pressed, b: Back let go; each in play (lower state) or paused.
std::vector<uint16_t> Play(std::string_view presses, bool paused) {
  PadKeys pad;
  std::vector<uint16_t> keys;
  for (char c : presses) {
    std::optional<uint16_t> k = c == 'S'   ? pad.StartPressed(paused)
                                : c == 'B' ? pad.BackPressed(paused)
                                           : pad.BackReleased(paused);
    if (k) keys.push_back(*k);
  }
  return keys;
}

TEST(PadKeys, StartPausesAndResumesBackGoesToTheTitleBothQuit) {
  struct Case {
    std::string_view presses;
    bool paused;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"S", false, {kKeyEscape}},          // pause
      {"S", true, {kKeyReturn}},           // resume: not Esc, which would quit
      {"Bb", true, {kKeyR}},               // to the title, once Back is let go
      {"B", true, {}},                     // not while it is held
      {"BSb", true, {kKeyEscape}},         // Back held, Start: quit, and no R after it
      {"BbS", true, {kKeyR, kKeyReturn}},  // one after the other is not together
      {"Bb", false, {}},                   // Back in play does nothing
      {"b", true, {}},                     // a release never pressed (held at the start)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Play(c.presses, c.paused), c.keys) << c.presses << (c.paused ? " paused" : "");
  }
}

}  // namespace
}  // namespace xelto
