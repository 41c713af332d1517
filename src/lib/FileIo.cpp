/*
 * Reads files of a given kind into memory, whole or just the head, or hands out an open
 * descriptor. Every path goes through OpenPlain, which refuses anything but a plain file within
 * the size limit. Failures travel as errno values, and ReadError turns them into words that name
 * the limit where it was exceeded.
 */
#include "lib/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace xelto {

namespace {

// Opens `path` for reading without waiting for a writer (a pipe) or a carrier (a device), and
// keeps it only when it is a plain file of at most `maxBytes`.
int OpenPlain(const std::string& path, int64_t maxBytes, int* err, int64_t* size) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    *err = errno;
    return -1;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the checks hold for the very file that is read even
  // if the name is replaced meanwhile.
  if (::fstat(fd.Get(), &st) != 0) {
    *err = errno;
    return -1;
  }
  // These codes are picked here, not reported by the system; ReadError has a matching sentence for
  // each.
  if (!S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode)                            ? EISDIR
           : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? ESPIPE
                                                          : ENODEV;
    return -1;
  }
  if (st.st_size > maxBytes) {
    *err = EFBIG;
    return -1;
  }
  *size = st.st_size;
  // The caller owns the descriptor from here on.
  return fd.Release();
}

std::string Megabytes(int64_t bytes) {
  // The division drops the remainder: one and a half times kMiB reads "1 MB".
  return bytes >= kMiB ? std::to_string(bytes / kMiB) + " MB" : std::to_string(bytes) + " bytes";
}

}  // namespace

int UniqueFd::Close() {
  const int rc = fd_ >= 0 ? ::close(fd_) : 0;
  // Cleared even when close fails, so a second Close returns 0 and cannot hit a number reused
  // since.
  fd_ = -1;
  return rc;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int* err, int64_t maxBytes) {
  int dummy = 0;
  if (!err) err = &dummy;
  int64_t size = 0;
  UniqueFd fd(OpenPlain(path, maxBytes, err, &size));
  if (fd.Get() < 0) return std::nullopt;
  std::string text;
  // The size known up front, the text takes no more memory than the file.
  text.reserve(static_cast<size_t>(size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked before appending: with a limit of 100000 and 65536 bytes held, 40000 more are
    // refused.
    if (static_cast<int64_t>(text.size()) + n > maxBytes) {  // grew while being read
      *err = EFBIG;
      return std::nullopt;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

std::optional<std::string> ReadFileOf(FileKind kind, const std::string& path, std::string* why,
                                      int* err) {
  int e = 0;
  auto text = ReadWholeFile(path, &e, LimitOf(kind).maxBytes);
  if (!text) {
    if (why) *why = ReadError(e, kind);
    if (err) *err = e;
  }
  return text;
}

std::optional<std::string> ReadFileHead(FileKind kind, const std::string& path, size_t maxBytes,
                                        std::string* why, int* err) {
  int e = 0;
  int64_t size = 0;
  UniqueFd fd(OpenPlain(path, LimitOf(kind).maxBytes, &e, &size));
  // After a failed open the size is still 0, so the head is empty and the loop is skipped.
  std::string head(std::min(maxBytes, static_cast<size_t>(size)), '\0');
  size_t got = 0;
  while (fd.Get() >= 0 && got < head.size()) {
    const ssize_t n = ::read(fd.Get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) e = errno;
    if (n <= 0) break;  // shorter than it was: what is there
    got += static_cast<size_t>(n);
  }
  // A read error discards the bytes already got.
  if (fd.Get() < 0 || e != 0) {
    if (why) *why = ReadError(e, kind);
    if (err) *err = e;
    return std::nullopt;
  }
  head.resize(got);
  return head;
}

// Returns a descriptor the caller must close, or -1; the size is checked only at opening.
int OpenFileOf(FileKind kind, const std::string& path, std::string* why, int* err) {
  int e = 0;
  int64_t size = 0;
  const int fd = OpenPlain(path, LimitOf(kind).maxBytes, &e, &size);
  if (fd < 0) {
    if (why) *why = ReadError(e, kind);
    if (err) *err = e;
  }
  return fd;
}

std::string ReadError(int err, FileKind kind) {
  switch (err) {
    case ENOENT: return "no such file";
    case EISDIR: return "a folder, not a file";
    case ESPIPE: return "a pipe, not a file";
    case ENODEV: return "a device, not a file";
    case EFBIG: {
      const FileLimit& l = LimitOf(kind);
      return "larger than " + Megabytes(l.maxBytes) + ", the limit for " + l.name;
    }
    default: return std::strerror(err);
  }
}

}  // namespace xelto
