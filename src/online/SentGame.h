// What became of a game sent to the score board, as data the shell shows when it likes, and as
// lines in the game's font: upper case, digits and the signs the font has (bytes 32..95), each
// line at most 40 characters, the width of the screen.
//
//   PLACED 3RD ON RANK 3
//   PLACED 1ST ON THE DAILY BOARD 2026-12-18
//   REFUSED: SEED: 1234 IS NEITHER THE GAME'S OWN SEED 0 NOR A DAILY ...
//   KEPT TO SEND AT THE NEXT START: CANNOT REACH HTTP://127.0.0.1:8080: ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/BoardReplies.h"

namespace xelto {

inline constexpr size_t kFontLineWidth = 40;

struct SentGame {
  enum class Outcome {
    kPlaced,   // verified and listed: `place` on its board
    kRefused,  // the board judged it and will not list it: `reason`
    kKept,     // not answered for (the board unreachable, busy or refusing the name): it stays
               // in the outbox and goes again at the next start; `reason` says why
  };
  Outcome outcome = Outcome::kKept;
  std::string file;  // the outbox's file it was sent from
  std::string id;    // the board's run id, once it gave one
  int32_t score = 0;
  int32_t rank = 0;
  std::string day;  // the daily board's date, "" for the boards of the game's own seed
  int64_t place = 0;
  std::string reason;  // printable ASCII, the board's words or ours
  std::string duplicateOf;

  // The lines to show, at most `most` of them, the last ending in "..." when cut short.
  std::vector<std::string> Lines(size_t most = 3) const;
};

// The row of a board's entry in the theatre's list ("  1 DANA         103900  3:10 CLEAR"): the
// place, the name (cut to 11 characters), the score, the length and the clear, in the font's
// characters, at most kBoardRowWidth cells whatever the values.
inline constexpr size_t kBoardRowWidth = 36;
std::string BoardRow(const BoardEntry& e);

// "1ST", "2ND", "3RD", "4TH", "11TH", "21ST", "112TH".
std::string Ordinal(int64_t n);
// `text` in the font's characters: letters upper-cased, every byte the font lacks as '?'.
std::string FontText(std::string_view text);
// `text` in the font's characters, broken at spaces into lines of at most `width`, at most
// `most` lines (the last ending in "..." when the text goes on).
std::vector<std::string> FontLines(std::string_view text, size_t most,
                                   size_t width = kFontLineWidth);

}  // namespace xelto
