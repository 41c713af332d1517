// The daily challenge: one rank and one random seed a day (UTC), the same for every player, a mode
// outside normal play. With a board, the day's game is the one it gives out (GET /v1/daily: its
// games go on that day's board); without one, it is made from the date alone:
//
//   h    = FNV-1a 64 of "xelto daily YYYY-MM-DD", then mixed by splitmix64's finaliser
//          (z ^= z >> 30; z *= 0xbf58476d1ce4e5b9; z ^= z >> 27; z *= 0x94d049bb133111eb;
//          z ^= z >> 31)
//   rank = 1 + (h >> 32) % 30          (the board's daily ranks too: 1..30)
//   seed = h & 0xffffffff, 1 when that is 0 (0 is the game's own seed, never a day's)
//
// so every machine plays the same game on a date, and another on the next. Such a game is kept
// as the day's local best ([daily] best=YYYY-MM-DD SCORE in the settings file) but never sent:
// the board takes only the seeds it gave out. XELTO_TODAY=YYYY-MM-DD fixes the date (for tests;
// the board's own is --today).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/IniFile.h"
#include "online/BoardReplies.h"
#include "session/FrameSession.h"

namespace xelto {

inline constexpr int32_t kDailyRanks = 30;

struct DailyGame {
  std::string date;  // YYYY-MM-DD, UTC
  int32_t rank = 1;
  uint32_t seed = 1;
  bool fromBoard = false;  // given out by the board: its games are sent to that day's board
  bool operator==(const DailyGame&) const = default;
};

// Today's date (UTC) by the machine's clock, or XELTO_TODAY when that holds a date.
std::string TodayUtc();
// The day's game made from the date alone.
DailyGame LocalDaily(std::string_view date);
// The day's game as the board gave it out.
DailyGame DailyFromBoard(const DailyReply& reply);

// The best score of the day's daily game played on this machine.
struct DailyBest {
  std::string date;
  int32_t score = 0;
  bool operator==(const DailyBest&) const = default;
};
// [daily] best of the settings; nullopt when there is none or it is not a date and a score.
std::optional<DailyBest> ReadDailyBest(const IniFile& ini);
// Keeps `score` as the best of `date` when it beats the one kept for that date, or the one kept
// is of an earlier day; the file is read again at the moment of writing (another run's better
// score stays). `improved`, when given, says whether the score was kept.
bool SaveDailyBest(const std::string& settingsPath, const DailyBest& best, std::string* error,
                   bool* improved = nullptr, std::string* warning = nullptr);

// Starts a game of `rank` with the random seed `seed` from the title screen, as its button
// starts one: the seed and rank set on the title, then one seen frame with the shot button
// pressed and the stick at rest, so that nothing the player holds can move the rank. The
// recorder keeps the seed, so the replay, the verifier and the board prove the game that was
// played. The session must be running at the title screen, playing no replay. False with the
// reason otherwise, or when the game did not start.
bool StartSeededGame(FrameSession& session, uint32_t seed, int32_t rank, std::string* error);

}  // namespace xelto
