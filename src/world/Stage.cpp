#include "world/Stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "lib/FileIo.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

// Blanks and control characters: everything from 1 to the space. 0 ends the line.
bool IsSkippable(unsigned char c) { return c >= 1 && c <= ' '; }

class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}
  bool AtEnd() const { return pos_ >= line_.size(); }
  unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(line_[pos_]); }
  void Skip() {
    while (IsSkippable(Peek())) ++pos_;
  }
  bool LastChar() const { return pos_ + 1 >= line_.size(); }
  void Advance() { ++pos_; }

  // Opening quote at the cursor: the text up to the closing quote, "" standing for one quote.
  // An unclosed quote runs to the end of the line.
  std::string Quoted() {
    std::string field;
    ++pos_;
    while (!AtEnd()) {
      const char c = line_[pos_++];
      if (c == '"') {
        if (Peek() != '"') return field;
        ++pos_;
      }
      field += c;
    }
    return field;
  }

  // A bare field ends at a blank, a control character or a comma.
  std::string Bare() {
    const size_t start = pos_;
    while (!AtEnd() && Peek() > ' ' && Peek() != ',') ++pos_;
    return std::string(line_.substr(start, pos_ - start));
  }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

bool IsObjectType(int32_t kind) { return kind >= 1 && kind < kTypeCount; }

std::string Where(std::string_view fileName, size_t lineNo) {
  return std::string(fileName) + " " + std::to_string(lineNo) + " 行目: ";
}

// The game's own checks of one event: nothing from the stage file may later index a table out of
// range. Returns the reason for refusing the event, or nothing when it is fine.
std::optional<std::string> RefuseEvent(const StageEvent& e) {
  const std::string kind = std::to_string(e.Kind);
  if (e.Kind >= kCmdFirst) return std::nullopt;  // commands; above 1002 they do nothing
  if (!IsObjectType(e.Kind)) {
    return "種類 " + kind + " は使えません (1..32 または 1000..)";
  }
  const ObjectType& t = TypeOf(e.Kind);
  if (t.DirUse == kDirHeading && (e.Dir < 0 || e.Dir > 63)) {
    return "種類 " + kind + " の方向 " + std::to_string(e.Dir) + " は使えません (0..63)";
  }
  if (t.ParentUse != kParentNone && (e.Parent < 0 || e.Parent >= kObjSlots)) {
    return "種類 " + kind + " の親 " + std::to_string(e.Parent) + " は使えません (0..511)";
  }
  if (t.DirUse == kDirType && !IsObjectType(e.Dir)) {
    return "種類 " + kind + " の方向 (出す種類) " + std::to_string(e.Dir) + " は使えません (1..32)";
  }
  return std::nullopt;
}

// Why a line is no event: the game's own text, and the same in English.
struct LineError {
  std::string message, english;
};

// One line into an event, or why it is none.
std::optional<LineError> ParseEventLine(std::string_view line, StageEvent& e) {
  constexpr size_t kFields = 7;
  // Fields after the seventh are ignored, so they are not even split off.
  const std::vector<std::string> fields = SplitFields(line, kFields);
  if (fields.size() < kFields) {
    return LineError{
        "リストのインデックスが範囲を超えています (" + std::to_string(fields.size()) + ")",
        std::to_string(fields.size()) + " fields where an event has 7"};
  }
  constexpr std::array<const char*, kFields> kNames = {"time",      "type",   "x",    "y",
                                                       "direction", "parent", "speed"};
  std::array<int32_t*, kFields> into = {&e.Time, &e.Kind, &e.X, &e.Y, &e.Dir, &e.Parent, &e.VX};
  for (size_t i = 0; i < kFields; ++i) {
    const auto value = ToInt32(fields[i]);
    if (!value) {
      return LineError{NotIntegerMessage(fields[i]), std::string(kNames[i]) + " '" + fields[i] +
                                                         "' " + NotWholeNumberWhy(fields[i])};
    }
    *into[i] = *value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, size_t maxFields) {
  std::vector<std::string> fields;
  FieldCursor cur(line);
  cur.Skip();
  while (!cur.AtEnd() && fields.size() < maxFields) {
    fields.push_back(cur.Peek() == '"' ? cur.Quoted() : cur.Bare());
    cur.Skip();
    if (cur.Peek() == ',') {
      // A comma that ends the line still opens one more, empty field.
      if (cur.LastChar()) fields.emplace_back();
      do {
        cur.Advance();
      } while (IsSkippable(cur.Peek()));
    }
  }
  return fields;
}

bool LineScanner::Next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  const size_t end = std::min(text_.find_first_of("\r\n", pos_), text_.size());
  line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    pos_ += (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  LineScanner scan(text);
  for (std::string_view line; scan.Next(line);) lines.push_back(line);
  return lines;
}

bool ParseStage(std::string_view text, std::string_view fileName, StageScript& stage,
                std::string* error) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  stage = StageScript{};
  // First the file's shape, walking it without keeping anything: a longer script is refused, not
  // cut (a cut stage would quietly lose its end), and so is a line far longer than an event.
  size_t count = 0;
  LineScanner scan(text);
  for (std::string_view line; scan.Next(line);) {
    if (++count > static_cast<size_t>(kMaxEvents)) {
      err = Where(fileName, kMaxEvents + 1) + "行が多すぎます (" + std::to_string(kMaxEvents) +
            " 行まで)";
      return false;
    }
    if (line.size() > kMaxLineBytes) {
      err = Where(fileName, count) + "行が長すぎます (" + std::to_string(kMaxLineBytes) +
            " バイトまで)";
      return false;
    }
  }
  scan = LineScanner(text);
  std::string_view line;
  for (size_t i = 0; scan.Next(line); ++i) {
    StageEvent& e = stage.events[i];
    if (auto failed = ParseEventLine(line, e)) {
      // The game's own text first; then, in English, where and what was read.
      err = failed->message + "\n" + std::string(fileName) + " line " + std::to_string(i + 1) +
            ": " + failed->english;
      stage = StageScript{};
      return false;
    }
    if (auto refused = RefuseEvent(e)) {
      err = Where(fileName, i + 1) + *refused;
      stage = StageScript{};
      return false;
    }
  }
  stage.eventCount = static_cast<int32_t>(count);
  return true;
}

bool LoadStage(const std::string& path, StageScript& stage, std::string* error) {
  int err = 0;
  const auto text = ReadFileOf(FileKind::kStage, path, nullptr, &err);
  if (!text) {
    stage = StageScript{};
    if (error) {
      *error = err == EFBIG
                   ? "ファイル " + path + " は大きすぎます (" +
                         std::to_string(LimitOf(FileKind::kStage).maxBytes) + " バイトまで)"
                   : "ファイル " + path + " は開けません";
    }
    return false;
  }
  return ParseStage(*text, path, stage, error);
}

}  // namespace xelto
