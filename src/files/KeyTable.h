// Every key and pad button of the game and of the shell around it, in one table: what each does,
// in words for the help (`xelto --help`), the README and the manual page, and in the font's
// capitals for the screens (the controls pages of the options, the pause's panel, the title's
// line of keys and the key strips of practice and the theatre). Everything that tells a player
// the keys is made from this table or checked against it (tests/files/KeyTableTest.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/Controls.h"

namespace xelto {

// Where a key does it: in play (and wherever the game runs), on the title screen, in the pause,
// in practice, in the replay theatre.
enum class KeyPlace : uint8_t { Play, Title, Pause, Practice, Theatre };

// The on-screen lines that show a key, as bits. kDailyStrip: the title's keys of a front end
// that plays the daily game (the window's), beside those of kTitleStrip.
inline constexpr uint8_t kTitleStrip = 1, kPracticeStrip = 2, kTheatreStrip = 4, kDailyStrip = 8;

struct KeyRow {
  KeyPlace place;
  std::string_view action;    // in words: "Fire (button 0)"
  std::string_view keyboard;  // in words: "Z or Space"
  std::string_view pad;       // in words: "A"; empty: no button
  // On the screens: a label of at most 8 capitals, and the keys, the player's own in braces
  // ({UP} {DOWN} {LEFT} {RIGHT} {FIRE} {DASH} {PAUSE} {PADFIRE} {PADDASH}).
  std::string_view label;
  std::string_view keys;
  // In a strip: the key alone ("F2"), with the label after it; the strips it is in.
  std::string_view stripKey = {};
  uint8_t strips = 0;
};

// clang-format off
inline constexpr std::array kKeyTable = {
    KeyRow{KeyPlace::Play, "Move", "cursor keys, or the numeric pad (7, 9, 1, 3 for diagonals)",
           "left stick or d-pad", "MOVE", "{UP} {DOWN} {LEFT} {RIGHT}, KEYPAD, STICK, D-PAD"},
    KeyRow{KeyPlace::Play, "Fire (button 0)", "Z or Space", "A", "FIRE",
           "{FIRE}, SPACE, PAD {PADFIRE}"},
    KeyRow{KeyPlace::Play, "Dash while moving (button 1)", "X", "B", "DASH",
           "{DASH} + MOVE, PAD {PADDASH}"},
    KeyRow{KeyPlace::Play, "Pause (Esc held down pauses once)", "Esc", "Start", "PAUSE",
           "{PAUSE}, ESC, PAD START"},
    KeyRow{KeyPlace::Play, "Back to the title", "R", "", "TITLE", "R"},
    KeyRow{KeyPlace::Play, "Options", "F1", "Guide, or Back on the title screen", "OPTIONS",
           "F1, PAD GUIDE", "F1", kTitleStrip},
    KeyRow{KeyPlace::Play, "Save a screenshot", "F12", "", "PICTURE", "F12"},
    KeyRow{KeyPlace::Play, "Window or full screen", "Alt+Enter", "", "WINDOW", "ALT+ENTER"},
    KeyRow{KeyPlace::Title, "Choose the rank (title screen)", "left / right", "left / right",
           "RANK", "{LEFT} {RIGHT}"},
    KeyRow{KeyPlace::Title, "Start a game (title screen)", "fire or dash", "A or B", "START",
           "FIRE OR DASH"},
    KeyRow{KeyPlace::Title, "Practice menu (title screen)", "F2", "Y", "PRACTICE", "F2, PAD Y",
           "F2", kTitleStrip},
    KeyRow{KeyPlace::Title, "Replay theatre (title screen)", "F3", "X", "REPLAYS", "F3, PAD X",
           "F3", kTitleStrip},
    KeyRow{KeyPlace::Title, "Today's daily game (title screen)", "F4", "", "DAILY", "F4", "F4",
           kDailyStrip},
    KeyRow{KeyPlace::Pause, "In the pause: quit", "Esc", "Start with Back held", "QUIT",
           "ESC, PAD BACK+START"},
    KeyRow{KeyPlace::Pause, "In the pause: back to the title", "R", "Back (let go)", "TITLE",
           "R, PAD BACK"},
    KeyRow{KeyPlace::Pause, "In the pause: go on", "any other key", "Start", "GO ON",
           "OTHER KEYS, PAD START"},
    KeyRow{KeyPlace::Practice, "In practice: rewind (held), up to 10 s", "Backspace",
           "left shoulder", "REWIND", "BACKSPACE HELD, PAD LB", "BKSP", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: slow motion 1/2, 1/4, full", "F4", "", "SLOW", "F4",
           "F4", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: save a state (slots 1, 2, 3)",
           "F5, with Shift for slot 2, Ctrl for slot 3", "", "SAVE", "F5 (SHIFT: 2, CTRL: 3)",
           "F5", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: load a state (slots 1, 2, 3)",
           "F9, with Shift for slot 2, Ctrl for slot 3", "", "LOAD", "F9 (SHIFT: 2, CTRL: 3)",
           "F9", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: the hit boxes shown or hidden", "F6", "", "BOXES",
           "F6", "F6", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: the input shown or hidden", "F7", "", "INPUT", "F7",
           "F7", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: the rank and clock shown or hidden", "F8", "",
           "CLOCK", "F8", "F8", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice: start again from the same point", "F2", "", "RETRY",
           "F2", "F2", kPracticeStrip},
    KeyRow{KeyPlace::Practice, "In practice and the theatre: these keys shown or hidden", "F10",
           "", "KEYS", "F10", "F10", kPracticeStrip | kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre: pause or go on", "Space", "", "PAUSE", "SPACE",
           "SPACE", kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre: one frame on (paused)", "full stop (.)", "", "STEP",
           ".", ".", kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre: fast forward x4, or back to x1", "Tab", "", "FAST",
           "TAB", "TAB", kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre: seek 5 s back / on", "left / right", "", "SEEK",
           "LEFT RIGHT", "< >", kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre: back to the list", "Esc", "", "LIST", "ESC", "ESC",
           kTheatreStrip},
    KeyRow{KeyPlace::Theatre, "In the theatre's list: the score board's list, and back", "Tab", "",
           "ONLINE", "TAB"},
};
// clang-format on

// A section's heading on the screens ("IN THE PAUSE"), empty for play.
std::string_view KeyPlaceHeading(KeyPlace place);

// A row's keys on the screens, with the player's keys and pad buttons in place of the braces
// (a key named twice is named once: a pause key left at Esc is "ESC, PAD START").
std::string ScreenKeys(const KeyRow& row, const KeyMap& map = {}, const Options& options = {});
// The lines of a row on a screen `width` cells wide: the label in 9 cells, then the keys,
// carried on to lines of their own below the keys' first cell where they are too long.
std::vector<std::string> ScreenLines(const KeyRow& row, int32_t width, const KeyMap& map = {},
                                     const Options& options = {});
// A strip's keys ("F1 OPTIONS  F2 PRACTICE  F3 REPLAYS"), in lines of at most `width` cells:
// the table's order, a key of several strips (F10) after each strip's own.
std::vector<std::string> StripLines(uint8_t strip, int32_t width);

// The table in words: the help's lines, the README's table (Markdown) and the manual page's
// CONTROLS section (its requests, one a line).
std::string KeysHelpText();
std::string KeysMarkdown();
std::string KeysManPage();

}  // namespace xelto
