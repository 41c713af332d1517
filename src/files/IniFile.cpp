#include "files/IniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "lib/AtomicWrite.h"
#include "lib/FileIo.h"

namespace xelto {

namespace {

// ---- Reading the text ------------------------------------------------------------------------

using IniLine = IniFile::Line;

enum class IniLineKind { kBlank, kComment, kSection, kKey, kOther };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::vector<IniLine> SplitIniLines(std::string_view text) {
  std::vector<IniLine> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // A file saved by an editor that marks UTF-8 starts with a byte order mark; it belongs to no
  // line, so the first section is still found (and the mark is kept when writing).
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  size_t pos = text.starts_with(kBom) ? kBom.size() : 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      // A last line may end in a lone CR (an editor that ends lines so); it is no part of the
      // value.
      const size_t end = text.back() == '\r' ? text.size() - 1 : text.size();
      lines.push_back({pos, end, text.size()});
      break;
    }
    const size_t end = (lf > pos && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back({pos, end, lf + 1});
    pos = lf + 1;
  }
  return lines;
}

std::string_view Content(std::string_view text, const IniLine& line) {
  return text.substr(line.begin, line.end - line.begin);
}

IniLineKind KindOf(std::string_view content) {
  const std::string_view t = Trim(content);
  if (t.empty()) return IniLineKind::kBlank;
  if (t.front() == ';') return IniLineKind::kComment;
  if (t.front() == '[') return IniLineKind::kSection;
  if (t.find('=') != std::string_view::npos) return IniLineKind::kKey;
  return IniLineKind::kOther;
}

// "[ name ]" gives "name"; an unclosed bracket runs to the end of the line.
std::string_view SectionName(std::string_view content) {
  std::string_view t = Trim(content);
  t.remove_prefix(1);
  const size_t close = t.find(']');
  if (close != std::string_view::npos) t = t.substr(0, close);
  return Trim(t);
}

std::string_view KeyName(std::string_view content) {
  return Trim(content.substr(0, content.find('=')));
}

// Where the value's own bytes sit within the line's content: after '=' and the blanks that follow
// it, up to the trailing blanks, and inside a pair of matching quotes. Writing replaces exactly
// this span, so the key's spelling, the spacing and the quotes stay as the player wrote them.
std::pair<size_t, size_t> ValueSpan(std::string_view content) {
  size_t b = content.find('=') + 1;
  size_t e = content.size();
  while (b < e && IsBlank(content[b])) ++b;
  while (e > b && IsBlank(content[e - 1])) --e;
  if (e - b >= 2 && (content[b] == '"' || content[b] == '\'') && content[e - 1] == content[b]) {
    ++b;
    --e;
  }
  return {b, e};
}

// The lines of the first section of that name: the header's index and one past its last line.
struct SectionRange {
  size_t header;
  size_t stop;
};

std::optional<SectionRange> FindSection(std::string_view text, const std::vector<IniLine>& lines,
                                        std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view c = Content(text, lines[i]);
    if (KindOf(c) != IniLineKind::kSection || !SameName(SectionName(c), section)) continue;
    size_t stop = i + 1;
    while (stop < lines.size() && KindOf(Content(text, lines[stop])) != IniLineKind::kSection)
      ++stop;
    return SectionRange{i, stop};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(std::string_view text, const std::vector<IniLine>& lines,
                              const SectionRange& range, std::string_view key) {
  for (size_t i = range.header + 1; i < range.stop; ++i) {
    const std::string_view c = Content(text, lines[i]);
    if (KindOf(c) == IniLineKind::kKey && SameName(KeyName(c), key)) return i;
  }
  return std::nullopt;
}

// New lines follow the file's own convention: CR LF when its first line ends so, else LF.
std::string_view LineEnd(std::string_view text) {
  const size_t lf = text.find('\n');
  return (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
}

}  // namespace

// ---- IniFile --------------------------------------------------------------------------------

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  int err = 0;
  std::string why;
  if (auto text = ReadFileOf(FileKind::kSettings, path_, &why, &err)) {
    SetText(std::move(*text));
  } else if (err != ENOENT) {
    readError_ = path_ + ": " + why;
  } else if (struct stat st{}; ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link whose file is not there (a disk not mounted, a file moved): not a missing settings
    // file, which would read as empty, but one that cannot be read, and where it should be.
    std::string error;
    const auto target = ResolveLinks(path_, &error);
    readError_ = path_ + ": a link to " + target.value_or("?") + ", which does not exist";
  }
}

IniFile IniFile::FromText(std::string path, std::string content) {
  IniFile ini;
  ini.path_ = std::move(path);
  ini.SetText(std::move(content));
  return ini;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  const auto range = FindSection(text_, lines_, section);
  if (!range) return std::string(def);
  const auto at = FindKey(text_, lines_, *range, key);
  if (!at) return std::string(def);
  const std::string_view c = Content(text_, lines_[*at]);
  const auto [b, e] = ValueSpan(c);
  return std::string(c.substr(b, e - b));
}

std::string IniFile::WithValue(std::string_view text, std::string_view section,
                               std::string_view key, std::string_view value) {
  const std::vector<IniLine> lines = SplitIniLines(text);
  const std::string_view eol = LineEnd(text);
  std::string out(text);

  const auto range = FindSection(text, lines, section);
  if (!range) {
    // A new section goes at the end, on a line of its own.
    // A lone CR at the end becomes CR LF, so that it stays a line end and no part of a value.
    if (!out.empty() && out.back() != '\n') out += out.back() == '\r' ? "\n" : eol;
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
  }
  if (const auto at = FindKey(text, lines, *range, key)) {
    const IniLine& line = lines[*at];
    const auto [b, e] = ValueSpan(Content(text, line));
    out.replace(line.begin + b, e - b, value);
    return out;
  }
  // A new key goes after the section's last non-blank line, so the blank lines that set the next
  // section apart stay where they are.
  size_t last = range->header;
  for (size_t i = range->header + 1; i < range->stop; ++i) {
    if (KindOf(Content(text, lines[i])) != IniLineKind::kBlank) last = i;
  }
  const IniLine& after = lines[last];
  std::string entry = std::string(key) + "=" + std::string(value);
  if (after.next == text.size() && !text.ends_with('\n')) {
    // The file's last line has no line end: give it one (a lone CR becomes CR LF), and leave
    // the new last line without.
    out.insert(after.next, std::string(after.end == after.next ? eol : "\n") + entry);
  } else {
    out.insert(after.next, entry + std::string(eol));
  }
  return out;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value,
                          std::string* error, std::string* warning) {
  return UpdateString(
      section, key, [&](const std::string&) { return std::string(value); }, error, warning);
}

bool IniFile::UpdateString(std::string_view section, std::string_view key, const Chooser& choose,
                           std::string* error, std::string* warning) {
  // Like the system's own writer, the change is made to the file as it is now, so edits made
  // while the game ran survive; a file that has gone is written anew from what was read.
  std::string base, next;
  bool changed = false;
  auto edit = [&](const std::optional<std::string>& now) -> std::optional<std::string> {
    base = now ? *now : text_;
    const auto value = choose(FromText(path_, base).ReadString(section, key, ""));
    if (!value) return std::nullopt;
    changed = true;
    next = WithValue(base, section, key, *value);
    return next;
  };
  if (!EditFile(FileKind::kSettings, path_, edit, error, warning)) return false;
  SetText(changed ? std::move(next) : std::move(base));
  return true;
}

void IniFile::SetText(std::string text) {
  text_ = std::move(text);
  lines_ = SplitIniLines(text_);
}

// ---- Integers --------------------------------------------------------------------------------

}  // namespace xelto
