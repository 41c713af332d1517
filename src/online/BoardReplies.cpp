/*
 * Turns the body of a board's answer into a checked struct, or into nullopt with a reason. Each
 * reader hands ReadObject a lambda that fills its struct field by field through small helpers. A
 * helper that meets a bad field throws BadField from whatever depth it is at; ReadObject catches
 * it and makes it the reason, so a half-filled struct is dropped. ReadErrorReason works outside
 * this path and gives an empty string where the others would give a reason.
 */
#include "online/BoardReplies.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>

#include "files/OnlineSettings.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

using nlohmann::json;

// A field that is not as the board sends it: the reason names it, and the reading stops.
struct BadField {
  std::string why;
};

// Being noreturn, it lets the helpers go on to use a value right after the test that guards it.
[[noreturn]] void Bad(std::string_view key, std::string_view what) {
  throw BadField{std::string(key) + ": " + std::string(what)};
}

// The reference points into `j`, which must outlive it. A key holding null counts as found here
// and is then refused by the caller's type test.
const json& Field(const json& j, std::string_view key) {
  const auto it = j.find(key);
  if (it == j.end()) Bad(key, "missing");
  return *it;
}

// Null counts as absent, so the board may leave an optional field out or send it as null.
bool Present(const json& j, std::string_view key) {
  const auto it = j.find(key);
  return it != j.end() && !it->is_null();
}

// Both bounds are inclusive. Callers narrow the result with static_cast, which loses nothing only
// because `hi` fits the target type. A number written 1.0 is a float to the parser and is refused.
int64_t Whole(const json& j, std::string_view key, int64_t lo, int64_t hi) {
  const json& v = Field(j, key);
  if (!v.is_number_integer()) Bad(key, "not a whole number");
  // A value above INT64_MAX would turn negative when converted: 2^64-1 would read as -1. Held at
  // INT64_MAX instead, it fails the range test below for every `hi` used in this file.
  const int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)
                        ? INT64_MAX
                        : v.get<int64_t>();
  if (n < lo || n > hi) Bad(key, "out of range");
  return n;
}

bool Flag(const json& j, std::string_view key) {
  const json& v = Field(j, key);
  if (!v.is_boolean()) Bad(key, "not true or false");
  return v.get<bool>();
}

// `most` counts bytes, not characters, and is itself allowed.
std::string Text(const json& j, std::string_view key, size_t most) {
  const json& v = Field(j, key);
  if (!v.is_string()) Bad(key, "not a string");
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() > most) Bad(key, "too long");
  return s;
}

// Printable ASCII only: what reaches the player's screen or a log line.
std::string Printable(std::string_view s, size_t most) {
  std::string out;
  for (const char c : s) {
    if (out.size() >= most) break;
    // One '?' for a character of several bytes.
    if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) continue;
    // A lead byte is negative where char is signed and above 127 where it is not, so it becomes
    // '?' either way: "é" (0xC3 0xA9) gives a single '?'. Tabs and line breaks become '?' too.
    out += (c >= 32 && c < 127) ? c : '?';
  }
  return out;
}

std::string RunId(const json& j, std::string_view key) {
  std::string id = Text(j, key, 16);
  if (!IsRunId(id)) Bad(key, "not a run's id");
  return id;
}

std::string Player(const json& j, std::string_view key) {
  std::string name = Text(j, key, kMaxPlayerName);
  if (!ValidPlayerName(name)) Bad(key, "not a player's name");
  return name;
}

std::string Date(const json& j, std::string_view key) {
  std::string d = Text(j, key, 10);
  if (!IsDate(d)) Bad(key, "not a date");
  return d;
}

// The length is tested first, which keeps the fixed positions read after it inside the text.
bool IsTime(std::string_view t) {
  // "YYYY-MM-DDTHH:MM:SSZ"
  if (t.size() != 20 || !IsDate(t.substr(0, 10)) || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      t[19] != 'Z') {
    return false;
  }
  int32_t h = 0, m = 0, s = 0;
  // A second of 60 passes, as in a leap second's 23:59:60.
  return ParseWhole(t.substr(11, 2), h) && ParseWhole(t.substr(14, 2), m) &&
         ParseWhole(t.substr(17, 2), s) && h < 24 && m < 60 && s < 61;
}

constexpr int64_t kMostScore = std::numeric_limits<int32_t>::max();
// Also the upper bound of a place on a board.
constexpr int64_t kMostFrames = 2'000'000'000;

// Throws at the first bad field, so one bad entry refuses the whole list it is in.
BoardEntry Entry(const json& j) {
  if (!j.is_object()) Bad("entries", "an entry is not an object");
  BoardEntry e;
  e.id = RunId(j, "id");
  e.player = Player(j, "player");
  e.score = static_cast<int32_t>(Whole(j, "score", 0, kMostScore));
  e.rank = static_cast<int32_t>(Whole(j, "rank", 1, 99));
  e.place = Whole(j, "place", 1, kMostFrames);
  e.date = Text(j, "date", 20);
  if (!IsTime(e.date)) Bad("date", "not a time");
  e.frames = Whole(j, "frames", 0, kMostFrames);
  e.cleared = Flag(j, "cleared");
  return e;
}

std::vector<BoardEntry> Entries(const json& j, std::string_view key) {
  const json& list = Field(j, key);
  if (!list.is_array()) Bad(key, "not a list");
  // Tested before the reserve and the reading, so the length the board sends cannot set how much
  // is allocated here.
  if (list.size() > static_cast<size_t>(kMaxTopEntries)) Bad(key, "more entries than asked for");
  std::vector<BoardEntry> out;
  out.reserve(list.size());
  for (const json& e : list) out.push_back(Entry(e));
  return out;
}

// Parses `body` as one JSON object and reads it with `read`; nullopt with the reason.
template <class T, class Read>
std::optional<T> ReadObject(std::string_view body, size_t most, std::string* why, Read&& read) {
  // `why` may be null when the caller wants no reason.
  auto fail = [why](std::string text) -> std::optional<T> {
    if (why) *why = "the board's answer: " + std::move(text);
    return std::nullopt;
  };
  // Tested before parsing, which bounds the parser's work as well.
  if (body.size() > most) return fail("larger than " + std::to_string(most) + " bytes");
  // No exceptions from the parser, and a depth the board's answers never reach.
  const json j = json::parse(body, nullptr, false);
  // With exceptions off, the parser reports a syntax error as a discarded value.
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  try {
    return read(j);
  } catch (const BadField& e) {
    return fail(e.why);
  } catch (const json::exception& e) {
    // The JSON library's own exceptions, such as a type mismatch, end as a reason too.
    return fail(e.what());
  }
}

}  // namespace

bool IsRunId(std::string_view id) {
  if (id.size() != 16) return false;
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  }
  return true;
}

bool IsDate(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  int32_t y = 0, m = 0, d = 0;
  if (!ParseWhole(date.substr(0, 4), y) || !ParseWhole(date.substr(5, 2), m) ||
      !ParseWhole(date.substr(8, 2), d)) {
    return false;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                        std::chrono::day(unsigned(d))};
  // ok() knows the length of each month and the leap years: 2024-02-29 passes, 2023-02-29 does
  // not.
  return y >= 1970 && ymd.ok();
}

std::optional<SubmitReply> ReadSubmitReply(std::string_view body, std::string* why) {
  return ReadObject<SubmitReply>(body, kMaxSmallAnswer, why, [](const json& j) {
    SubmitReply r;
    r.id = RunId(j, "id");
    const std::string status = Text(j, "status", 16);
    if (status != "queued" && status != "working" && status != "verified" && status != "refused") {
      Bad("status", "not a run's status");
    }
    // The other two statuses that passed the test above, verified and refused, mean the run is
    // already judged.
    r.queued = status == "queued" || status == "working";
    // Absent or null reads as false; present but not a boolean refuses the answer.
    r.copy = Present(j, "copy") && Flag(j, "copy");
    if (Present(j, "token")) {
      r.token = Text(j, "token", 128);
      if (!ValidToken(r.token)) Bad("token", "not a token");
    }
    return r;
  });
}

std::optional<RunReply> ReadRunReply(std::string_view body, std::string* why) {
  return ReadObject<RunReply>(body, kMaxSmallAnswer, why, [](const json& j) {
    RunReply r;
    r.id = RunId(j, "id");
    const std::string status = Text(j, "status", 16);
    if (status == "queued" || status == "working") {
      r.state = RunState::kQueued;
    } else if (status == "verified") {
      r.state = RunState::kVerified;
    } else if (status == "refused") {
      r.state = RunState::kRefused;
    } else {
      Bad("status", "not a run's status");
    }
    r.player = Player(j, "player");
    // The score stands for the whole result: once it is there, rank, frames, cleared and seed must
    // be too, or the answer is refused. Only the day stays optional.
    if (Present(j, "score")) {
      r.played = true;
      r.score = static_cast<int32_t>(Whole(j, "score", 0, kMostScore));
      r.rank = static_cast<int32_t>(Whole(j, "rank", 1, 99));
      r.frames = Whole(j, "frames", 0, kMostFrames);
      r.cleared = Flag(j, "cleared");
      r.seed = static_cast<uint32_t>(Whole(j, "seed", 0, UINT32_MAX));
      if (Present(j, "day")) r.day = Date(j, "day");
    }
    if (r.state == RunState::kVerified) {
      if (!r.played) Bad("score", "missing from a verified run");
      r.place = Whole(j, "place", 1, kMostFrames);
    }
    if (r.state == RunState::kRefused) {
      // A long reason is cut to kMaxReason rather than refused, but a refused run with no reason
      // at all is a bad answer.
      r.reason = Printable(Text(j, "reason", 64 * 1024), kMaxReason);
      if (Present(j, "duplicate_of")) r.duplicateOf = RunId(j, "duplicate_of");
    }
    return r;
  });
}

std::optional<TopReply> ReadTopReply(std::string_view body, std::string* why) {
  return ReadObject<TopReply>(body, kMaxListAnswer, why, [](const json& j) {
    TopReply r;
    const json& rank = Field(j, "rank");
    // Any other string falls through to Whole and is refused there. So is the number 0, which
    // leaves a rank of 0 in the reply meaning "all" alone.
    if (rank.is_string() && rank.get<std::string>() == "all") {
      r.rank = 0;
    } else {
      r.rank = static_cast<int32_t>(Whole(j, "rank", 1, 99));
    }
    if (Present(j, "day")) r.day = Date(j, "day");
    r.entries = Entries(j, "entries");
    return r;
  });
}

std::optional<DailyReply> ReadDailyReply(std::string_view body, std::string* why) {
  return ReadObject<DailyReply>(body, kMaxListAnswer, why, [](const json& j) {
    DailyReply r;
    r.date = Date(j, "date");
    r.today = Date(j, "today");
    r.rank = static_cast<int32_t>(Whole(j, "rank", 1, 99));
    // The game's own seed is never a day's: a board that says so is not one to trust.
    r.seed = static_cast<uint32_t>(Whole(j, "seed", 1, UINT32_MAX));
    // Held to the same limit of kMaxTopEntries as a full board.
    r.top = Entries(j, "top");
    return r;
  });
}

std::string ReadErrorReason(std::string_view body) {
  if (body.size() > kMaxSmallAnswer) return {};
  const json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {};
  const auto it = j.find("error");
  // The type is tested first because get_ref throws on a value of another type, and nothing here
  // would catch it.
  if (it == j.end() || !it->is_string()) return {};
  return Printable(it->get_ref<const std::string&>(), kMaxReason);
}

}  // namespace xelto
