#include "lib/AtomicWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace xelto {

namespace {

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

}  // namespace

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
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once a link, 40 at most
    path = (!target.empty() && target.front() == '/') ? target : DirName(path) + "/" + target;
  }
  *error = ErrnoText("cannot follow the link", path, ELOOP);
  return std::nullopt;
}

namespace {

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

// A rename survives a power cut only once its folder is on disk. The new file is in place by
// then, so a failure here is not reported as a failed write.
void SyncFolder(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

// Holds the folder's lock: a writer while it reads the file again and writes it (two programs
// ending at the same moment take turns), a writer while it makes its temporary file and locks
// it, and the sweep of stale temporary files. A folder that cannot be opened goes without.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_.Get() >= 0) {
      while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// The name of the file a temporary file ".NAME.XXXXXX" becomes (mkstemp's six letters and
// digits after the dot), or nothing for any other name.
std::optional<std::string_view> TempTarget(std::string_view name) {
  constexpr size_t kRandom = 6;
  if (name.size() < kRandom + 3 || name[0] != '.' || name[name.size() - kRandom - 1] != '.')
    return std::nullopt;
  for (const char c : name.substr(name.size() - kRandom)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return name.substr(1, name.size() - kRandom - 2);
}

// With the folder's lock held: removes the temporary files of writers that were killed before
// their rename. A writer makes its temporary file and locks it while it holds the folder's lock,
// and keeps the lock until the file has its name or is gone; so a temporary file whose lock can
// be taken now has no writer, and one being written (by another run of the game too) is never
// touched. Only our own plain files, of the names `ours` accepts.
void SweepHeld(const std::string& dir, int dirFd, const TempOwner& ours) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d || dirFd < 0) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    const auto target = TempTarget(name);
    if (!target || !ours(*target)) continue;
    UniqueFd fd(
        ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    // Still the same file under that name: then no writer has it, and none can take it now.
    struct stat named {};
    if (::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
      stale.emplace_back(name);
    }
  }
  for (const std::string& name : stale) ::unlinkat(dirFd, name.c_str(), 0);
}

// The temporary file ".NAME.XXXXXX" beside the file it becomes, removed again unless Keep() is
// called once it has its name. It is made, and locked, while the folder's lock is held (by the
// caller): the lock says that a writer is alive, until the file has its name or is gone.
class TempFile {
 public:
  // mkstemp opens with O_CREAT | O_EXCL: a name that exists is never opened.
  TempFile(const std::string& dir, const std::string& name)
      : path_(dir + "/." + name + ".XXXXXX"),
        fd_(::mkstemp(path_.data())),
        made_(fd_.Get() >= 0),
        // The lock outlives the descriptor written through (Fill closes it to see its errors).
        lock_(made_ ? ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0) : -1) {
    if (lock_.Get() >= 0) ::flock(lock_.Get(), LOCK_EX | LOCK_NB);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    fd_.Close();
    // Removed while still locked, so that no sweep can take the name for a dead writer's.
    if (made_ && !kept_) ::unlink(path_.c_str());
    lock_.Close();
  }

  bool made() const { return made_; }
  const std::string& path() const { return path_; }

  // Sets the mode (and the owner of `like`, where we may), writes `bytes`, syncs and closes the
  // file. nullptr when it is complete on disk, else what failed, with errno set.
  const char* Fill(std::string_view bytes, mode_t mode, const struct stat* like) {
    if (::fchmod(fd_.Get(), mode) != 0) return "cannot set the permissions of";
    if (like && (like->st_uid != ::geteuid() || like->st_gid != ::getegid())) {
      [[maybe_unused]] const int ignored = ::fchown(fd_.Get(), like->st_uid, like->st_gid);
    }
    if (!WriteAll(fd_.Get(), bytes) || ::fsync(fd_.Get()) != 0 || fd_.Close() != 0)
      return "cannot write";
    return nullptr;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  UniqueFd fd_;
  bool made_;
  UniqueFd lock_;
  bool kept_ = false;
};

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
// written in place instead (`old` is what the file holds now). The folder's lock is held
// (`lockFd`); stale temporary files of the same name are swept first.
bool Save(const std::string& target, int lockFd, std::string_view old, std::string_view text,
          std::string* error, std::string* warning) {
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    *error = ErrnoText("cannot write", target, EISDIR);
    return false;
  }
  // A file the player made read-only is left alone, although the folder would let a new file
  // take its place.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    *error = ErrnoText("cannot write", target, errno);
    return false;
  }
  // A rename would leave the other names of a hard-linked file with the old bytes.
  if (existed && S_ISREG(st.st_mode) && st.st_nlink > 1)
    return WriteInPlace(target, old, text, error);
  const std::string dir = DirName(target);
  const std::string base = BaseName(target);
  SweepHeld(dir, lockFd, [&base](std::string_view name) { return name == base; });
  TempFile temp(dir, base);
  if (!temp.made()) {
    const int err = errno;
    // A folder that takes no new file, with the file itself writable: a plain write keeps the
    // file's new bytes, where giving up would lose them.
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
  // The new file keeps the old one's permissions and owner; a new file gets the usual rw-r--r--
  // (not mkstemp's private rw-------).
  if (const char* failed =
          temp.Fill(text, existed ? (st.st_mode & 07777) : 0644, existed ? &st : nullptr)) {
    *error = ErrnoText(failed, target, errno);
    return false;
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    *error = ErrnoText("cannot replace", target, errno);
    return false;
  }
  temp.Keep();
  SyncFolder(dir);
  return true;
}

}  // namespace

bool EditFile(FileKind kind, const std::string& path, const FileEdit& edit, std::string* error,
              std::string* warning) {
  std::string scratch;
  std::string& err = error ? *error : scratch;
  const auto target = ResolveLinks(path, &err);
  if (!target) return false;
  const FolderLock lock(DirName(*target));
  int readErr = 0;
  const std::optional<std::string> now = ReadFileOf(kind, *target, nullptr, &readErr);
  if (!now && readErr != ENOENT) {
    err = ErrnoText("cannot read", *target, readErr);
    return false;
  }
  const std::optional<std::string> next = edit(now);
  if (!next) return true;
  return Save(*target, lock.Fd(), now ? std::string_view(*now) : std::string_view(), *next, &err,
              warning);
}

bool ReplaceFile(FileKind kind, const std::string& path, std::string_view bytes, std::string* error,
                 std::string* warning) {
  return EditFile(
      kind, path, [&](const std::optional<std::string>&) { return std::string(bytes); }, error,
      warning);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  const int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
#endif
  // A file system without RENAME_NOREPLACE: a hard link fails the same way on a taken name.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str());
#ifdef __EMSCRIPTEN__
  // The browser's file system has no hard links either; the page is the only program that
  // writes there, so a name seen free stays free until the rename.
  if (errno != EEXIST) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
      errno = EEXIST;
      return -1;
    }
    if (errno == ENOENT) return ::rename(from.c_str(), to.c_str());
  }
#endif
  return -1;
}

bool WriteFileIfAbsent(const std::string& path, std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& what, int err) {
    if (error) *error = ErrnoText(what, path, err);
    return false;
  };
  const std::string dir = DirName(path);
  std::optional<TempFile> made;
  {
    const FolderLock lock(dir);
    made.emplace(dir, BaseName(path));
  }
  TempFile& temp = *made;
  if (!temp.made()) return fail("cannot create a file beside", errno);
  if (const char* failed = temp.Fill(bytes, 0644, nullptr)) return fail(failed, errno);
  if (RenameNoReplace(temp.path(), path) != 0)
    return errno == EEXIST || fail("cannot create", errno);
  temp.Keep();
  SyncFolder(dir);
  return true;
}

void SweepStaleTemps(const std::string& folder, const TempOwner& ours) {
  const FolderLock lock(folder);
  SweepHeld(folder, lock.Fd(), ours);
}

std::optional<std::string> WriteNewFile(const std::string& folder, const std::string& stem,
                                        const std::string& ext, std::string_view bytes,
                                        std::string* why) {
  auto fail = [&](const std::string& what, int err) -> std::optional<std::string> {
    if (why) *why = what + ": " + std::strerror(err);
    return std::nullopt;
  };
  std::optional<TempFile> made;
  {
    const FolderLock lock(folder);
    made.emplace(folder, stem + ext);
  }
  TempFile& temp = *made;
  if (!temp.made()) return fail("cannot create a file in " + folder, errno);
  if (const char* failed = temp.Fill(bytes, 0644, nullptr))
    return fail(std::string(failed) + " " + temp.path(), errno);
  for (int n = 1; n < 1000; ++n) {
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once a try, not worth it
    const std::string path = folder + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + ext;
    if (RenameNoReplace(temp.path(), path) == 0) {
      temp.Keep();
      SyncFolder(folder);
      return path;
    }
    if (errno != EEXIST) return fail("cannot name " + path, errno);
  }
  return fail("no free name for " + stem + ext, EEXIST);
}

}  // namespace xelto
