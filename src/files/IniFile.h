// The settings file, read and written the way Windows reads and writes INI files: section and
// key names are case-insensitive, blanks around names and values are ignored, the first of
// duplicate keys wins, and a missing file, section or key reads as the default.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/StrToInt.h"

namespace xelto {

class IniFile {
 public:
  // One line of the text as byte offsets: [begin, end) is the content, [end, next) the line end
  // ("\n", "\r\n" or nothing on a last line without one).
  struct Line {
    size_t begin;
    size_t end;
    size_t next;
  };

  IniFile() = default;
  // Opens `path`: reads its text now if it exists (a missing file reads as empty). A file that
  // cannot be read (a folder, a pipe, one larger than the settings file's limit, a link to no
  // file) also reads as empty, and ReadError says why.
  explicit IniFile(std::string path);
  // For tests and tools: a file whose text is `content`, kept under `path`.
  static IniFile FromText(std::string path, std::string content);

  const std::string& Path() const { return path_; }
  const std::string& Text() const { return text_; }
  // Why the file that is there could not be read; empty when it was read or is missing.
  const std::string& ReadError() const { return readError_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

  // Sets the key's value, changing nothing else of the file's bytes; creates file, section or key
  // where missing. The file is replaced atomically (a temporary file in the same folder, then a
  // rename). Two cases are written in place instead (the same bytes, then synced): a file with
  // more than one hard link, so that all its names agree, and a writable file in a folder that
  // takes no new file, which `warning` then reports. On failure the old file is left intact,
  // `error` says why and false is returned.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                   std::string* error, std::string* warning = nullptr);

  // As WriteString, with the value that `choose` makes of the one the file holds now (read again
  // at this moment; "" when missing). nullopt leaves the file as it is. Writers in the same
  // folder take turns, so no other program's write falls between the reading and the writing.
  using Chooser = std::function<std::optional<std::string>(const std::string& now)>;
  bool UpdateString(std::string_view section, std::string_view key, const Chooser& choose,
                    std::string* error, std::string* warning = nullptr);

  // The text after setting the key, without writing anything.
  static std::string WithValue(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value);

 private:
  // The text and its lines, always together.
  void SetText(std::string text);

  std::string path_;
  std::string text_;
  std::vector<Line> lines_;  // the text split once, when it was read
  std::string readError_;
};

}  // namespace xelto
