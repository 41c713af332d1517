// Reading whole files, within a size limit for each kind of file, and owning file descriptors.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Close(); }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int Close();

 private:
  int fd_;
};

// Every kind of file the programs read. Each is read only when it is a plain file no larger than
// its limit: a folder, a pipe or a device could block the start for ever or never end, and a
// file far larger than ours could only be a mistake or an attack that would cost the memory.
enum class FileKind {
  kSettings,
  kStage,
  kBitmap,
  kSound,
  kMusic,
  kSoundFont,
  kControllerDb,
  kReplay,
  kInput,
};

struct FileLimit {
  FileKind kind;
  const char* name;  // in messages: "larger than 16 MB, the limit for a sound"
  int64_t maxBytes;
  const char* why;
};

inline constexpr int64_t kMiB = int64_t{1} << 20;

// The limits, far above what our own files need. A file over its limit is never read into memory,
// and one that is read and then refused (a line too long, a damaged track) costs under 64 MB.
// clang-format off
inline constexpr std::array<FileLimit, 9> kFileLimits = {{
  // kind                    name                    limit        why
  {FileKind::kSettings,     "a settings file",          1 * kMiB, "ours is about 100 bytes; read once, split into lines once"},
  {FileKind::kStage,        "a stage file",             2 * kMiB, "ours is about 1 KB; 512 lines of at most 4 KB"},
  {FileKind::kBitmap,       "a bitmap",                32 * kMiB, "ours are at most 230 KB; 4096 x 2048 at 32 bits fits"},
  {FileKind::kSound,        "a sound",                 16 * kMiB, "ours are at most 55 KB; the mixer's copy has its own limit (Wav.h)"},
  {FileKind::kMusic,        "a MIDI file",              2 * kMiB, "ours are at most 24 KB; a parsed event costs some 50 bytes"},
  {FileKind::kSoundFont,    "a soundfont",           2048 * kMiB, "FluidR3_GM is 148 MB; the synthesizer reads only the samples it plays"},
  {FileKind::kControllerDb, "a controller database",    4 * kMiB, "SDL's community file is about 0.5 MB"},
  {FileKind::kReplay,       "a replay",                32 * kMiB, "a stage clear is 130 KB; 2,000,000 frames (9 hours) fit"},
  {FileKind::kInput,        "an input file",           32 * kMiB, "the committed clears are 130 KB"},
}};
// clang-format on

// The lines of the stage, replay and input files: ours are under 100 bytes; a replay's line holds
// at most 64 keys (about 400 bytes).
inline constexpr size_t kMaxLineBytes = 4096;

// A row for every kind, in the order of FileKind, and every file read whole under 64 MB.
constexpr bool LimitsInOrder() {
  for (size_t i = 0; i < kFileLimits.size(); ++i) {
    if (static_cast<size_t>(kFileLimits[i].kind) != i) return false;
    if (kFileLimits[i].kind != FileKind::kSoundFont && kFileLimits[i].maxBytes >= 64 * kMiB)
      return false;
  }
  return kFileLimits.size() == static_cast<size_t>(FileKind::kInput) + 1;
}
static_assert(LimitsInOrder());

constexpr const FileLimit& LimitOf(FileKind kind) { return kFileLimits[static_cast<size_t>(kind)]; }

// The whole file, or nullopt with the reason in `err` (ENOENT for a missing file, EISDIR for a
// folder, ESPIPE for a pipe or socket, ENODEV for a device, EFBIG for one larger than
// `maxBytes`). Only a plain file counts: a folder, a pipe or a device could block or never end.
std::optional<std::string> ReadWholeFile(const std::string& path, int* err = nullptr,
                                         int64_t maxBytes = INT64_MAX);

// The whole file within the limit of its kind; nullopt with the reason in `why` (see ReadError).
std::optional<std::string> ReadFileOf(FileKind kind, const std::string& path, std::string* why,
                                      int* err = nullptr);

// The first `maxBytes` of the file (all of it when it is shorter), read only when the whole file is
// one that ReadFileOf would read; nullopt with the reason in `why` as ReadFileOf.
std::optional<std::string> ReadFileHead(FileKind kind, const std::string& path, size_t maxBytes,
                                        std::string* why, int* err = nullptr);

// Reads the file `path` of `kind` whole and parses its text with `parse(text, error)`. Where
// either fails, *error (when given) names the file: "cannot open " + `name` + path + ": " + the
// reason, or path + ": " + what the parser said.
template <class Parse>
bool ParseFileOf(FileKind kind, const std::string& path, std::string_view name, Parse&& parse,
                 std::string* error) {
  std::string why;
  const std::optional<std::string> text = ReadFileOf(kind, path, &why);
  if (!text) {
    if (error) *error = "cannot open " + std::string(name) + path + ": " + why;
    return false;
  }
  if (!parse(std::string_view(*text), error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

// For a file handed by name to a library that opens it itself: opens it without blocking and
// checks that it is a plain file within the limit of its kind. The open descriptor, or -1 with
// the reason in `why`.
int OpenFileOf(FileKind kind, const std::string& path, std::string* why, int* err = nullptr);

// What went wrong, in words: "no such file", "a pipe, not a file", "larger than 16 MB, the limit
// for a sound", or the system's text.
std::string ReadError(int err, FileKind kind);

}  // namespace xelto
