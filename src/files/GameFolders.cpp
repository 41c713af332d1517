#include "files/GameFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "lib/AtomicWrite.h"
#include "lib/FileIo.h"

namespace xelto {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsName = "Xelto.ini";
constexpr const char* kStageFile = "data/stage01.dat";
// Far above the few hundred bytes of the shipped settings.
constexpr int64_t kMaxDefaultsBytes = 1 << 20;

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool HoldsStage(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kStageFile, ec);
}

// An XDG base folder: the variable when it names an absolute path (a relative one is to be
// ignored), else the default under the home folder.
fs::path BaseFolder(const std::string& var, const std::string& home, const char* fallback) {
  if (!var.empty() && var.front() == '/') return var;
  if (home.empty()) return {};
  return fs::path(home) / fallback;
}

std::string ErrnoText(std::string_view what, const fs::path& path, int err) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// Creates the missing folders of `dir`, each new one rwx for the owner alone.
bool MakeFolders(const fs::path& dir, std::string* error) {
  fs::path at;
  std::error_code ec;
  for (const fs::path& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    // A folder that is there will do, whatever mkdir said of it (the browser's file system
    // answers EINVAL for its root).
    const int err = errno;
    if (fs::is_directory(at, ec)) continue;
    *error = ErrnoText("cannot create the folder", at, err);
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    *error = ErrnoText("cannot create the folder", dir, ENOTDIR);
    return false;
  }
  return true;
}

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
  UserEnvironment env{EnvOr("XDG_CONFIG_HOME"), EnvOr("XDG_DATA_HOME"), EnvOr("HOME")};
  if (env.home.empty()) {
    // No HOME (a service, a stripped environment): the account's own home folder.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir) {
      env.home = found->pw_dir;
    }
  }
  return env;
}

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

std::optional<fs::path> FindDataFolder(const fs::path& programDir,
                                       const fs::path& dataFromProgram) {
  if (HoldsStage(programDir)) return programDir;
  if (!dataFromProgram.empty()) {
    const fs::path installed = (programDir / dataFromProgram).lexically_normal();
    if (HoldsStage(installed)) return installed;
  }
  return std::nullopt;
}

fs::path DefaultSettingsIn(const fs::path& dataDir, const fs::path& programDir) {
  if (dataDir.lexically_normal() == programDir.lexically_normal())
    return dataDir / "data" / kSettingsName;
  return dataDir / kSettingsName;
}

GameFolders LocateGameFolders(const fs::path& programDir, const fs::path& dataFromProgram,
                              const UserEnvironment& env) {
  GameFolders f;
  f.program = programDir;
  if (const auto data = FindDataFolder(programDir, dataFromProgram)) {
    f.data = *data;
    f.defaults = DefaultSettingsIn(*data, programDir);
  }
  const fs::path beside = programDir / kSettingsName;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(beside, ec))) {
    f.portable = true;
    f.settings = beside;
    f.replays = programDir / "replays";
    f.screenshots = programDir / "screenshots";
    return f;
  }
  const fs::path config = BaseFolder(env.xdgConfigHome, env.home, ".config");
  const fs::path share = BaseFolder(env.xdgDataHome, env.home, ".local/share");
  if (!config.empty()) f.settings = config / "xelto" / kSettingsName;
  if (!share.empty()) {
    f.replays = share / "xelto" / "replays";
    f.screenshots = share / "xelto" / "screenshots";
  }
  return f;
}

GameFolders LocateProgramFolders() {
  return LocateGameFolders(ProgramFolder(), XELTO_DATA_FROM_PROGRAM,
                           UserEnvironment::FromProcess());
}

bool MakeSettingsIfMissing(const GameFolders& folders, std::string* error) {
  const fs::path& target = folders.settings;
  if (target.empty()) {
    *error = "there is no home folder to keep the settings in";
    return false;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) return true;
  int err = 0;
  const auto text = ReadWholeFile(folders.defaults.string(), &err, kMaxDefaultsBytes);
  if (!text) {
    *error = ErrnoText("cannot read the default settings", folders.defaults, err);
    return false;
  }
  if (!MakeFolders(target.parent_path(), error)) return false;
  // Written whole under a temporary name, then moved into place, never over a file there: a
  // second program starting at the same moment finds either no file or the whole one, and never
  // has its file replaced.
  return WriteFileIfAbsent(target.string(), *text, error);
}

void SweepStaleSaves(const GameFolders& folders) {
  std::string error;
  if (!folders.settings.empty()) {
    if (const auto target = ResolveLinks(folders.settings.string(), &error)) {
      const fs::path file(*target);
      const std::string name = file.filename().string();
      SweepStaleTemps(file.parent_path().string(),
                      [&name](std::string_view n) { return n == name; });
    }
  }
  const auto endsWith = [](std::string_view ext) {
    return [ext](std::string_view n) { return n.ends_with(ext); };
  };
  if (!folders.replays.empty()) SweepStaleTemps(folders.replays.string(), endsWith(".xrp"));
  if (!folders.screenshots.empty()) SweepStaleTemps(folders.screenshots.string(), endsWith(".png"));
}

std::vector<std::string> ControllerMappingFiles(const GameFolders& folders) {
  constexpr const char* kName = "gamecontrollerdb.txt";
  std::vector<std::string> files;
  if (!folders.data.empty()) files.push_back((folders.data / kName).string());
  if (!folders.settings.empty() && !folders.portable) {
    const std::string mine = (folders.settings.parent_path() / kName).string();
    if (files.empty() || files.front() != mine) files.push_back(mine);
  }
  return files;
}

}  // namespace xelto
