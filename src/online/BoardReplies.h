// What the score board answers, read as the game uses it. Every field is checked: its type, its
// range, its length and its characters; an answer that does not hold is no answer (the reason
// says which field), never half of one. The board's API: xelto-board(1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xelto {

// The most the game reads of each kind of answer, far above what the board sends.
inline constexpr size_t kMaxSmallAnswer = 64 * 1024;  // a run's status, a submission, an error
inline constexpr size_t kMaxListAnswer = 512 * 1024;  // 100 entries of a board and the day's top
// A reason is shown to the player: the board's are a line or two.
inline constexpr size_t kMaxReason = 400;
inline constexpr int32_t kMaxTopEntries = 100;

// A run's id: 16 characters of [a-z2-7].
bool IsRunId(std::string_view id);
// "YYYY-MM-DD", a real date from 1970 on.
bool IsDate(std::string_view date);

// 202 to POST /v1/runs: the run is kept (or was already: `copy`), under `id`.
struct SubmitReply {
  std::string id;
  bool queued = true;  // false: a copy of a run already judged
  bool copy = false;
  std::string token;  // the name's token, on its first use only
};

enum class RunState { kQueued, kVerified, kRefused };

// GET /v1/runs/ID.
struct RunReply {
  std::string id;
  RunState state = RunState::kQueued;
  std::string player;
  // Once re-played (a refused game that could not be re-played has none of these).
  bool played = false;
  int32_t score = 0;
  int32_t rank = 0;
  int64_t frames = 0;
  bool cleared = false;
  uint32_t seed = 0;
  std::string day;  // "" on the boards of the game's own seed, else the daily game's date
  // Verified: its place on its board, 1 the best.
  int64_t place = 0;
  // Refused: why, in the board's words; and the run it is a copy of, if it is one.
  std::string reason;
  std::string duplicateOf;
};

// An entry of a board.
struct BoardEntry {
  std::string id;
  std::string player;
  int32_t score = 0;
  int32_t rank = 0;
  int64_t place = 0;
  std::string date;  // when it was sent, "YYYY-MM-DDTHH:MM:SSZ"
  int64_t frames = 0;
  bool cleared = false;
};

// GET /v1/top: a board's entries, best first.
struct TopReply {
  int32_t rank = 0;  // 0: all ranks
  std::string day;   // "" or the daily board's date
  std::vector<BoardEntry> entries;
};

// GET /v1/daily: the day's game, the same for every player, and its best ten.
struct DailyReply {
  std::string date;
  std::string today;
  int32_t rank = 1;
  uint32_t seed = 0;
  std::vector<BoardEntry> top;
};

// Each reads the body of an answer of that request's success status; nullopt with the reason.
std::optional<SubmitReply> ReadSubmitReply(std::string_view body, std::string* why);
std::optional<RunReply> ReadRunReply(std::string_view body, std::string* why);
std::optional<TopReply> ReadTopReply(std::string_view body, std::string* why);
std::optional<DailyReply> ReadDailyReply(std::string_view body, std::string* why);
// The board's reason in an answer of any other status ({"error": "..."}), as plain printable
// ASCII of at most kMaxReason characters; "" when the body says none.
std::string ReadErrorReason(std::string_view body);

}  // namespace xelto
