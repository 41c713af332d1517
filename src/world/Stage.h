// The stage script: the loader of the stage file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/World.h"

namespace xelto {

// Splits one line into fields the way the game's list splitter does: commas separate fields,
// blanks and control characters around a field are skipped, blanks alone also separate, a field
// may be enclosed in double quotes ("" inside quotes is one quote), a comma at the very end adds
// an empty field. Splitting stops after `maxFields` fields.
std::vector<std::string> SplitFields(std::string_view line, size_t maxFields = SIZE_MAX);

// Walks text line by line, split at CR, LF or CR LF; a line end after the last line adds no line.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}
  // The next line, or false at the end of the text.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Splits text into lines as LineScanner walks them.
std::vector<std::string_view> SplitLines(std::string_view text);

// Parses stage text into `stage`. On an error returns false with the message in `error`:
//   "リストのインデックスが範囲を超えています (N)"  a line with fewer than seven fields
//   "'TEXT' は整数ではありません"                  a field that is not an integer
// and the game's own refusals, which name the file, the line and the field: more than 512 lines,
// a line longer than 4 KB (both found before any line is split), a type below 1000 that is
// not 1..32, a direction outside 0..63 for a type that steers or aims with it, a parent outside
// 0..511 for a type that reports to its parent, a spawner's type outside 1..32.
bool ParseStage(std::string_view text, std::string_view fileName, StageScript& stage,
                std::string* error);

// Reads and parses the file; "ファイル NAME は開けません" when it cannot be opened (missing, a
// folder, a pipe, a device), "ファイル NAME は大きすぎます (N バイトまで)" when it is larger than
// the limit of a stage file.
bool LoadStage(const std::string& path, StageScript& stage, std::string* error);

}  // namespace xelto
