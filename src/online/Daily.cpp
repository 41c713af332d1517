/*
 * Works out the day's game, from the date alone or from the board's reply, starts a seeded game on
 * a running session, and keeps the day's best score in the settings file. The best is stored as
 * one line of date and score, which BestText writes and ParseBest reads back, so the two must
 * change together.
 */
#include "online/Daily.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "lib/Fingerprint.h"
#include "lib/StrToInt.h"
#include "world/Game.h"

namespace xelto {

namespace {

constexpr std::string_view kDailySection = "daily";

// Unsigned multiplication wraps, and each step can be undone, so different inputs never meet in
// one output. Any change here changes the local game of every date.
uint64_t Mix(uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ull;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The zero padding gives the fixed width that IsDate asks for and that lets dates be compared as
// text.
std::string DateText(std::chrono::year_month_day ymd) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// Splits at the first space: "2024-05-01 1200" gives that date and 1200. Text of any other shape
// counts as no best kept.
std::optional<DailyBest> ParseBest(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  DailyBest b{std::string(text.substr(0, space)), 0};
  if (!IsDate(b.date) || !ParseWhole(text.substr(space + 1), b.score) || b.score < 0) {
    return std::nullopt;
  }
  return b;
}

std::string BestText(const DailyBest& b) { return b.date + " " + std::to_string(b.score); }

}  // namespace

std::string TodayUtc() {
  // A value that is not a date is ignored and the clock is used.
  if (const char* fixed = std::getenv("XELTO_TODAY"); fixed && IsDate(fixed)) return fixed;
  const auto now = std::chrono::system_clock::now();
  return DateText(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)});
}

DailyGame LocalDaily(std::string_view date) {
  Fnv f;
  f.Bytes("xelto daily ");
  f.Bytes(date);
  const uint64_t h = Mix(f.Value());
  DailyGame g;
  g.date = std::string(date);
  // Rank comes from the upper half of the hash and seed from the lower, so they share no bits. An
  // upper half of 65 gives 1 + 65 % 30 = 6.
  g.rank = static_cast<int32_t>(1 + (h >> 32) % kDailyRanks);
  g.seed = static_cast<uint32_t>(h);
  if (g.seed == 0) g.seed = 1;
  return g;
}

DailyGame DailyFromBoard(const DailyReply& reply) {
  return {reply.date, reply.rank, reply.seed, true};
}

std::optional<DailyBest> ReadDailyBest(const IniFile& ini) {
  return ParseBest(ini.ReadString(kDailySection, "best", ""));
}

bool SaveDailyBest(const std::string& settingsPath, const DailyBest& best, std::string* error,
                   bool* improved, std::string* warning) {
  // Cleared first, so that every early return reports the score as not kept.
  if (improved) *improved = false;
  if (!IsDate(best.date) || best.score < 0) {
    if (error) *error = "not a date and a score";
    return false;
  }
  IniFile ini(settingsPath);
  return ini.UpdateString(
      kDailySection, "best",
      [&](const std::string& now) -> std::optional<std::string> {
        const auto kept = ParseBest(now);
        // Text order is date order in this format. An equal score does not replace the kept one,
        // while an entry that cannot be parsed is overwritten.
        if (kept &&
            (kept->date > best.date || (kept->date == best.date && kept->score >= best.score))) {
          return std::nullopt;
        }
        if (improved) *improved = true;
        return BestText(best);
      },
      error, warning);
}

bool StartSeededGame(FrameSession& session, uint32_t seed, int32_t rank, std::string* error) {
  const auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  WorldState& w = session.World();
  if (!session.Running() || session.Playback()) return fail("no game of the player's is running");
  if (w.state != kStateTitle) return fail("a game starts only from the title screen");
  if (rank < 1 || rank > 99) return fail("the rank must be 1..99");
  // Checked because the shift below is undefined for a count outside 0..31.
  if (w.shotButton < 0 || w.shotButton > 31) return fail("the shot button is not one of 0..31");
  w.seed = seed;
  w.rank = rank;
  // The stick is latched, as if it had just stepped the rank, and the button seen released:
  // the frame's press starts the game at this rank.
  w.stickLatch = 1;
  w.buttonLatch = 0;
  FrameInput start;
  start.state.buttons = uint32_t{1} << w.shotButton;
  // The rank is compared again because the frame itself could have moved it.
  if (!session.RunFrame(start) || w.state != kStateStart || w.rank != rank) {
    return fail("the game did not start");
  }
  return true;
}

}  // namespace xelto
