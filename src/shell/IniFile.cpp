#include "shell/IniFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "lib/FileIo.h"

namespace xelto {

namespace {

// ---- Reading the text ------------------------------------------------------------------------

using IniLine = TIniFile::Line;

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
      // A last line may end in a lone CR (an editor that ends lines so); it is no part of the value.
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

// ---- Files -----------------------------------------------------------------------------------


std::string ErrnoText(std::string_view what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}


std::string DirName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file they finally name (which need not exist yet), so that the
// new file replaces the target and a link the player made stays a link.
std::optional<std::string> ResolveLinks(std::string path, std::string* error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) {
      *error = ErrnoText("cannot follow the link", path, errno);
      return std::nullopt;
    }
    std::string target(buf.data(), static_cast<size_t>(n));
    path = (!target.empty() && target.front() == '/') ? target : DirName(path) + "/" + target;
  }
  *error = ErrnoText("cannot follow the link", path, ELOOP);
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A writer killed between creating its temporary file and the rename leaves that file behind.
// Each save clears away those of earlier saves that are old enough that no live writer can still
// be filling them (a save takes milliseconds), so they never pile up.
void RemoveStaleTemps(const std::string& dir, const std::string& base) {
  constexpr time_t kStaleSeconds = 600;
  const std::string prefix = "." + base + ".";
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    // mkstemp's six characters after the prefix, and nothing else.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const std::string path = dir + "/" + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime >= kStaleSeconds) ::unlink(path.c_str());
  }
}

// Rewrites `target` through its own descriptor: every hard link sees the new bytes, and no new
// file is needed in the folder. A failed write puts the old bytes back as far as it can.
bool WriteInPlace(const std::string& target, std::string_view old, std::string_view text,
                  std::string* error) {
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0) {
    *error = ErrnoText("cannot write", target, errno);
    return false;
  }
  auto put = [&](std::string_view bytes) {
    return ::lseek(fd.Get(), 0, SEEK_SET) == 0 && WriteAll(fd.Get(), bytes) &&
           ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0;
  };
  if (!put(text)) {
    const int err = errno;
    put(old);
    *error = ErrnoText("cannot write", target, err);
    return false;
  }
  if (fd.Close() != 0) {
    *error = ErrnoText("cannot write", target, errno);
    return false;
  }
  return true;
}

// Writes `text` to a fresh file beside `target` and renames it over `target`. Until the rename
// the old file is untouched; after it the new one is complete on disk. Any failure removes the
// temporary file. A hard-linked file, and a writable one whose folder takes no new file, are
// written in place instead (`old` is what the file holds now).
bool SaveFile(const std::string& target, std::string_view old, std::string_view text,
              std::string* error, std::string* warning) {
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    *error = ErrnoText("cannot write", target, EISDIR);
    return false;
  }
  // A settings file the player made read-only is left alone, although the folder would let a
  // new file take its place.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    *error = ErrnoText("cannot write", target, errno);
    return false;
  }
  // A rename would leave the other names of a hard-linked file with the old bytes.
  if (existed && S_ISREG(st.st_mode) && st.st_nlink > 1) return WriteInPlace(target, old, text, error);
  const std::string dir = DirName(target);
  RemoveStaleTemps(dir, BaseName(target));
  std::string temp = dir + "/." + BaseName(target) + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (fd.Get() < 0) {
    const int err = errno;
    // A folder that takes no new file, with the file itself writable: a plain write keeps the
    // score, where giving up would lose it.
    if (existed && S_ISREG(st.st_mode) && (err == EACCES || err == EPERM)) {
      if (!WriteInPlace(target, old, text, error)) return false;
      if (warning) {
        *warning = ErrnoText("the folder", dir, err) + " (no new file could be made there), so " +
                   target + " was rewritten in place";
      }
      return true;
    }
    *error = ErrnoText("cannot create a file in", dir, err);
    return false;
  }
  auto fail = [&](std::string_view what) {
    const int err = errno;
    fd.Close();
    ::unlink(temp.c_str());
    *error = ErrnoText(what, target, err);
    return false;
  };
  // The new file keeps the old one's permissions (and owner, where we may set it); a new
  // settings file gets the usual rw-r--r--.
  const mode_t mode = existed ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd.Get(), mode) != 0) return fail("cannot set the permissions of");
  if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(fd.Get(), st.st_uid, st.st_gid);
  }
  if (!WriteAll(fd.Get(), text)) return fail("cannot write");
  if (::fsync(fd.Get()) != 0) return fail("cannot write");
  if (fd.Close() != 0) return fail("cannot write");
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    *error = ErrnoText("cannot replace", target, err);
    return false;
  }
  // The rename itself survives a power cut only once the folder is on disk. The new file is in
  // place by now, so a failure here is not reported as a failed write.
  UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.Get() >= 0) ::fsync(dirFd.Get());
  return true;
}

// Holds the folder's lock while a writer reads the file again and writes it: two programs ending
// at the same moment take turns. A folder that cannot be opened is written without the lock.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_.Get() >= 0) {
      while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace

// ---- TIniFile --------------------------------------------------------------------------------

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  int err = 0;
  std::string why;
  if (auto text = ReadFileOf(FileKind::kSettings, path_, &why, &err)) {
    SetText(std::move(*text));
  } else if (err != ENOENT) {
    readError_ = path_ + ": " + why;
  }
}

TIniFile TIniFile::FromText(std::string path, std::string content) {
  TIniFile ini;
  ini.path_ = std::move(path);
  ini.SetText(std::move(content));
  return ini;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const auto range = FindSection(text_, lines_, section);
  if (!range) return std::string(def);
  const auto at = FindKey(text_, lines_, *range, key);
  if (!at) return std::string(def);
  const std::string_view c = Content(text_, lines_[*at]);
  const auto [b, e] = ValueSpan(c);
  return std::string(c.substr(b, e - b));
}

std::string TIniFile::WithValue(std::string_view text, std::string_view section,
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

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value,
                           std::string* error, std::string* warning) {
  return UpdateString(section, key, [&](const std::string&) { return std::string(value); }, error,
                      warning);
}

bool TIniFile::UpdateString(std::string_view section, std::string_view key, const Chooser& choose,
                            std::string* error, std::string* warning) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  const auto target = ResolveLinks(path_, &err);
  if (!target) return false;
  const FolderLock lock(DirName(*target));
  // Like the system's own writer, the change is made to the file as it is now, so edits made
  // while the game ran survive; a file that has gone is written anew from what was read.
  std::string base = text_;
  int readErr = 0;
  if (auto current = ReadFileOf(FileKind::kSettings, *target, nullptr, &readErr)) {
    base = std::move(*current);
  } else if (readErr != ENOENT) {
    err = ErrnoText("cannot read", *target, readErr);
    return false;
  }
  const auto value = choose(FromText(*target, base).ReadString(section, key, ""));
  if (!value) {
    SetText(std::move(base));
    return true;
  }
  std::string next = WithValue(base, section, key, *value);
  if (!SaveFile(*target, base, next, &err, warning)) return false;
  SetText(std::move(next));
  return true;
}

void TIniFile::SetText(std::string text) {
  text_ = std::move(text);
  lines_ = SplitIniLines(text_);
}

// ---- Integers --------------------------------------------------------------------------------


}  // namespace xelto
