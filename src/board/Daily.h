// The server's clock and calendar, and the daily game: one rank and one seed per UTC day, the
// same for every player, made from the server's key so that nobody knows a day's seed before
// the day comes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// Days since 1970-01-01 of a "YYYY-MM-DD" date; nullopt when it is no such date.
std::optional<int64_t> DaysOf(std::string_view date);
// "YYYY-MM-DD" of a day counted from 1970-01-01.
std::string DateOf(int64_t days);
// "YYYY-MM-DDTHH:MM:SSZ" of a time in milliseconds since 1970.
std::string TimeOf(int64_t ms);

// The server's clock: the machine's, moved to another date for tests (--today).
class BoardClock {
 public:
  BoardClock() = default;
  // Sets today's date; the time of day goes on as the machine's.
  bool SetToday(std::string_view date);
  int64_t NowMs() const;
  std::string Today() const { return DateOf(Day(NowMs())); }
  static int64_t Day(int64_t ms) { return ms >= 0 ? ms / 86'400'000 : (ms + 1) / 86'400'000 - 1; }

 private:
  int64_t offsetMs_ = 0;
};

struct DailyGame {
  std::string date;
  int32_t rank = 1;
  uint32_t seed = 1;
  bool operator==(const DailyGame&) const = default;
};

// A day's ranks are those most players enjoy; higher ranks are there on the boards of the
// game's own seed for those who choose them.
inline constexpr int32_t kDailyRankMax = 30;

// The day's game for the server's key. Its seed is never 0 (the game's own seed).
DailyGame DailyOf(std::string_view key, std::string_view date);

}  // namespace xelto
