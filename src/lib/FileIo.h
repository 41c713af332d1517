// Reading whole files and owning file descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace xelto {

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Close(); }
  int Get() const { return fd_; }
  int Close();

 private:
  int fd_;
};

// The whole file, or nullopt with the reason in `err` (ENOENT for a missing file, EISDIR for a
// folder, EFBIG for one larger than `maxBytes`). Only a plain file counts: a folder, a pipe or a
// device could block or never end.
std::optional<std::string> ReadWholeFile(const std::string& path, int* err = nullptr,
                                         int64_t maxBytes = INT64_MAX);

}  // namespace xelto
