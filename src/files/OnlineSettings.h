// The player's online settings, [online] of the settings file:
//
//   [online]
//   server=https://board.example.org   the score board's address; empty (the default): nothing
//                                      is ever sent and nothing fetched
//   name=dana                          the name the board lists the player's games under
//   token=...                          what the board issued for that name on its first game;
//                                      never shown on screen or printed
//
// Read with the same lenient rules as [options]: a value that cannot be used is left out, with one
// warning line that names the file, the key and the value (the token's value never: only that
// it was not one the board issues).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/IniFile.h"

namespace xelto {

inline constexpr std::string_view kOnlineSection = "online";
inline constexpr size_t kMaxPlayerName = 24;
inline constexpr size_t kMaxServerAddress = 200;

// The board's name rule: 1 to 24 letters, digits, '_', '-' and '.', beginning with a letter or
// a digit.
bool ValidPlayerName(std::string_view name);
// A token as a board issues it (and nothing that could break a header): 16 to 128 letters,
// digits and '-', '_', '.', '~'.
bool ValidToken(std::string_view token);

// Where the board answers: http:// or https://, a host name or an IPv4 address, an optional
// port and an optional folder ("https://example.org/xelto"). No user, query or fragment.
struct ServerAddress {
  bool https = false;
  std::string host;
  int32_t port = 80;
  std::string base;  // "" or "/folder", never ending in '/'
  // "https://example.org:8443", as the HTTP client takes it.
  std::string Origin() const;
  // The address as the settings file keeps it (the origin and the folder).
  std::string Text() const { return Origin() + base; }
  bool operator==(const ServerAddress&) const = default;
};
// The address in `text`, or nullopt with the reason in `why` (in words for the warning line).
std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::string* why);

struct OnlineSettings {
  std::optional<ServerAddress> server;  // nullopt: nothing is sent
  std::string name;                     // "" when none is set, or it was not a valid name
  std::string token;                    // "" until the board issued one
  // A server and a name: games may be sent.
  bool CanSend() const { return server.has_value() && !name.empty(); }
  bool operator==(const OnlineSettings&) const = default;
};

OnlineSettings ReadOnlineSettings(const IniFile& ini, std::vector<std::string>* warnings);

// The keys of [online] to write when the player changed `before` into `now` (the options
// screen): the server and the name as they are now, and an empty token when either changed (a
// token belongs to one name on one board; the next game sent asks for a new one).
std::vector<std::pair<std::string, std::string>> ChangedOnlineSettings(const OnlineSettings& before,
                                                                       const OnlineSettings& now);

// Keeps a token the board issued, through the atomic writer (the file read again and only this
// key changed). False with the reason in `error`; `warning` as IniFile::WriteString's.
bool SaveOnlineToken(const std::string& settingsPath, std::string_view token, std::string* error,
                     std::string* warning = nullptr);

}  // namespace xelto
