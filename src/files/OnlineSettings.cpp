/*
 * Turns the text of the online section into checked values, and works out what to write back when
 * they change. ReadOnlineSettings checks server, name and token one by one, so a bad one costs a
 * warning and leaves the others in force. ParseServerAddress brings an address to one form, which
 * lets ChangedOnlineSettings compare servers by value. A changed server or name empties the stored
 * token, and SaveOnlineToken later puts a new one in its place.
 */
#include "files/OnlineSettings.h"

#include <algorithm>

#include "lib/StrToInt.h"

namespace xelto {

namespace {

bool AsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool HostChar(char c) { return AsciiLetterOrDigit(c) || c == '-' || c == '.'; }

bool FolderChar(char c) {
  return AsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<ServerAddress> Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

bool ValidPlayerName(std::string_view name) {
  // The test for empty comes first because front() of an empty view is undefined.
  return !name.empty() && name.size() <= kMaxPlayerName && AsciiLetterOrDigit(name.front()) &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return AsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.';
         });
}

bool ValidToken(std::string_view token) {
  return token.size() >= 16 && token.size() <= 128 &&
         std::all_of(token.begin(), token.end(), [](char c) {
           return AsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.' || c == '~';
         });
}

std::string ServerAddress::Origin() const {
  std::string s = (https ? "https://" : "http://") + host;
  // The scheme's own port is left out: https on 443 gets no suffix, while http on 443 keeps
  // ":443".
  if (port != (https ? 443 : 80)) s += ":" + std::to_string(port);
  return s;
}

std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::string* why) {
  if (text.size() > kMaxServerAddress) {
    return Refuse(why, "is longer than " + std::to_string(kMaxServerAddress) + " characters");
  }
  ServerAddress a;
  // Only the scheme is tested on this lower-case copy; `rest` looks into the original text, so a
  // folder keeps its capitals.
  const std::string lower = Lower(text);
  std::string_view rest = text;
  if (lower.starts_with("https://")) {
    a.https = true;
    a.port = 443;
    rest.remove_prefix(8);
  } else if (lower.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return Refuse(why, "does not begin with http:// or https://");
  }
  const size_t slash = rest.find('/');
  std::string_view hostPort = rest.substr(0, slash);
  std::string_view folder = slash == std::string_view::npos ? "" : rest.substr(slash);
  // The last colon starts the port. An earlier one stays in the host and is refused there, so
  // "a:1:2" fails, as does a bracketed IPv6 address.
  const size_t colon = hostPort.rfind(':');
  if (colon != std::string_view::npos) {
    int32_t port = 0;
    if (!ParseWhole(hostPort.substr(colon + 1), port) || port < 1 || port > 65535) {
      return Refuse(why, "has no port 1..65535 after its ':'");
    }
    a.port = port;
    hostPort = hostPort.substr(0, colon);
  }
  if (hostPort.empty() || !std::all_of(hostPort.begin(), hostPort.end(), HostChar) ||
      hostPort.front() == '.' || hostPort.front() == '-') {
    return Refuse(why, "has no host name (letters, digits, '-' and '.') after the scheme");
  }
  if (!std::all_of(folder.begin(), folder.end(), FolderChar) ||
      folder.find("..") != std::string_view::npos) {
    return Refuse(why, "has a folder with characters other than letters, digits and - . _ ~ /");
  }
  // Host names do not depend on case, so one spelling is kept; otherwise a change of capitals
  // alone would count as a new server and drop the token.
  a.host = Lower(hostPort);
  while (folder.ends_with("/")) folder.remove_suffix(1);
  // With the end slashes gone, "/" gives "" and "/xelto//" gives "/xelto", the form Text() joins
  // to the origin.
  a.base = std::string(folder);
  return a;
}

OnlineSettings ReadOnlineSettings(const IniFile& ini, std::vector<std::string>* warnings) {
  const auto warn = [&](std::string_view key, std::string_view what) {
    if (warnings) {
      warnings->push_back(ini.Path() + " [online] " + std::string(key) + ": " + std::string(what));
    }
  };
  OnlineSettings s;
  const std::string server = ini.ReadString(kOnlineSection, "server", "");
  if (!server.empty()) {
    std::string why;
    s.server = ParseServerAddress(server, &why);
    if (!s.server) warn("server", "'" + server + "' " + why + "; nothing is sent");
  }
  const std::string name = ini.ReadString(kOnlineSection, "name", "");
  if (ValidPlayerName(name)) {
    s.name = name;
  } else if (!name.empty()) {
    warn("name", "'" + name +
                     "' is not a name of 1 to 24 letters, digits, '_', '-' or '.' beginning with "
                     "a letter or a digit; nothing is sent");
  }
  // A name refused above has had its warning, so this one is for a name truly absent, and only
  // where a server makes it matter.
  if (s.server && s.name.empty() && name.empty()) {
    warn("name", "there is none; nothing is sent until one is set");
  }
  const std::string token = ini.ReadString(kOnlineSection, "token", "");
  if (ValidToken(token)) {
    s.token = token;
  } else if (!token.empty()) {
    // The value is the player's secret: never in a line that may be shown or logged.
    warn("token",
         "is not one a board issues; it is left out (the board refuses the name's games "
         "without its own)");
  }
  return s;
}

std::vector<std::pair<std::string, std::string>> ChangedOnlineSettings(const OnlineSettings& before,
                                                                       const OnlineSettings& now) {
  std::vector<std::pair<std::string, std::string>> out;
  const bool server = before.server != now.server;
  const bool name = before.name != now.name;
  if (server) out.emplace_back("server", now.server ? now.server->Text() : "");
  if (name) out.emplace_back("name", now.name);
  // Only `before` is asked for a token: a new name with a token stored gives two entries, the name
  // and an empty token; with none stored, the name alone.
  if ((server || name) && !before.token.empty()) out.emplace_back("token", "");
  return out;
}

bool SaveOnlineToken(const std::string& settingsPath, std::string_view token, std::string* error,
                     std::string* warning) {
  // Checked before the file is touched, by the same rule as on reading: a token that fails it
  // would be left out when read back.
  if (!ValidToken(token)) {
    if (error) *error = "the board issued a token that is not one";
    return false;
  }
  IniFile ini(settingsPath);
  return ini.UpdateString(
      kOnlineSection, "token",
      [&](const std::string&) -> std::optional<std::string> { return std::string(token); }, error,
      warning);
}

}  // namespace xelto
