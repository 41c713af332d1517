// Tools for putting the hi-score writer into trouble: a scratch folder, a child process that runs
// as another user or with limits, the immutable flag, a tiny file system, and whole files.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace xelto::test {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sets or clears the immutable flag (chattr +i); false where the file system has no such flag.
inline bool SetImmutable(const fs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// A fresh folder that other users may enter, removed with everything in it afterwards (a tiny
// file system mounted in it is unmounted first).
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "xelto-rel-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    ::chmod(path_.c_str(), 0755);
  }
  ~ScratchDir() {
    for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(path_, ec)) SetImmutable(e.path(), false);
    SetImmutable(path_, false);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

  // Mounts a tmpfs of `bytes` at `rel`; false where mounting is not allowed.
  bool MountTiny(const std::string& rel, size_t bytes) {
    const fs::path at = path_ / rel;
    fs::create_directories(at);
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) != 0) return false;
    mounts_.push_back(at);
    return true;
  }

 private:
  fs::path path_;
  std::vector<fs::path> mounts_;
};

// Names in a folder that are neither of `keep`: temporary files left behind.
inline std::vector<std::string> StrayFiles(const fs::path& dir,
                                           const std::vector<std::string>& keep) {
  std::vector<std::string> stray;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    bool kept = false;
    for (const std::string& k : keep) kept = kept || k == name;
    if (!kept) stray.push_back(name);
  }
  return stray;
}

// The user id that owns nothing here, for runs where root would ignore the mode bits.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

struct ChildResult {
  int status = -1;  // exit status, or -1 when killed
  int signal = 0;   // the signal that ended it, if any
  std::string stderrText;
};

struct ChildOptions {
  bool asNobody = false;  // drop to nobody first (only possible as root)
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Runs `body` in a forked child and returns its exit status and what it wrote to standard error.
// The child never returns into the test framework.
inline ChildResult RunChild(const ChildOptions& opt, const std::function<int()>& body) {
  char tmpl[] = "/tmp/xelto-stderr-XXXXXX";
  const int errFd = ::mkstemp(tmpl);
  ::unlink(tmpl);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errFd, 2);
    if (opt.fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit lim{opt.fileSizeLimit, opt.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(90);
    }
    if (opt.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(91);
    }
    const int rc = body();
    std::fflush(nullptr);
    ::_exit(rc);
  }
  ChildResult r;
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  ::lseek(errFd, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = ::read(errFd, buf, sizeof buf)) > 0;)
    r.stderrText.append(buf, static_cast<size_t>(n));
  ::close(errFd);
  return r;
}

// The lines of a text that contain `part`.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.find(part) != std::string::npos) out.push_back(line);
    pos = end + 1;
  }
  return out;
}

}  // namespace xelto::test
