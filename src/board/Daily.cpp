/*
 * Turns dates into day counts and back, keeps a clock that can be shifted by whole days, and
 * derives a day's game from a keyed hash. The day count since 1970-01-01 joins the parts: SetToday
 * measures its shift in it, and TimeOf splits a time into a day and a remainder.
 */
#include "board/Daily.h"

#include <chrono>
#include <cstdio>

#include "board/Secrets.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

using std::chrono::sys_days;

}  // namespace

std::optional<int64_t> DaysOf(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  int32_t y = 0, m = 0, d = 0;
  if (!ParseWhole(date.substr(0, 4), y) || !ParseWhole(date.substr(5, 2), m) ||
      !ParseWhole(date.substr(8, 2), d)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                        std::chrono::day(unsigned(d))};
  // ok() refuses days the calendar lacks, such as 2023-02-29, which the length and dash tests let
  // through.
  if (y < 1970 || !ymd.ok()) return std::nullopt;
  return sys_days(ymd).time_since_epoch().count();
}

std::string DateOf(int64_t days) {
  const std::chrono::year_month_day ymd{sys_days(std::chrono::days(days))};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return buf;
}

std::string TimeOf(int64_t ms) {
  const int64_t day = BoardClock::Day(ms);
  // Day rounds down, so the remainder is not negative even before 1970: ms = -1 is day -1 with
  // 86,399 s, or 23:59:59.
  const int64_t s = (ms - day * 86'400'000) / 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "T%02d:%02d:%02dZ", int(s / 3600), int(s / 60 % 60), int(s % 60));
  return DateOf(day) + buf;
}

bool BoardClock::SetToday(std::string_view date) {
  const auto days = DaysOf(date);
  if (!days) return false;
  // Cleared first because NowMs adds the offset; a second call would otherwise measure from the
  // already shifted date.
  offsetMs_ = 0;
  offsetMs_ = (*days - Day(NowMs())) * 86'400'000;
  return true;
}

int64_t BoardClock::NowMs() const {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + offsetMs_;
}

DailyGame DailyOf(std::string_view key, std::string_view date) {
  const uint64_t h = HashNumber("xelto daily " + std::string(date), key);
  DailyGame g;
  g.date = std::string(date);
  // Rank and seed use separate halves of the hash. An upper half of 65 gives 1 + 65 % 30 = rank 6.
  g.rank = static_cast<int32_t>(1 + (h >> 32) % kDailyRankMax);
  g.seed = static_cast<uint32_t>(h);
  if (g.seed == 0) g.seed = 1;
  return g;
}

}  // namespace xelto
