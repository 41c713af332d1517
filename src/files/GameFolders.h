// Where the window program finds its data and keeps the player's files.
//
// The data (bmp/, wav/, the music and data/stage01.dat) lies beside the program in the build
// folder, or in the installed data folder (share/xelto, found from the program's folder by a
// relative path fixed when the program was built). The player's settings file is Xelto.ini
// beside the program when there is one (a portable folder: replays and screenshots go beside it
// too); otherwise $XDG_CONFIG_HOME/xelto/Xelto.ini, made from the shipped default on the first
// run, with replays and screenshots under $XDG_DATA_HOME/xelto/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xelto {

// The parts of the environment the lookup reads, so that tests can set them.
struct UserEnvironment {
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME
  std::string xdgDataHome;    // $XDG_DATA_HOME
  std::string home;           // $HOME, or the home folder of the user's account

  static UserEnvironment FromProcess();
};

struct GameFolders {
  std::filesystem::path program;   // the running program file's folder
  std::filesystem::path data;      // empty when no folder holds the game's data
  std::filesystem::path defaults;  // the shipped default settings (in the data folder)
  std::filesystem::path settings;  // the player's Xelto.ini; empty when there is no home folder
  std::filesystem::path replays;
  std::filesystem::path screenshots;
  bool portable = false;  // the settings file lies beside the program
};

// The folder of the running program file (links resolved), absolute.
std::filesystem::path ProgramFolder();

// The first of `programDir` and `programDir/dataFromProgram` that holds the stage file.
std::optional<std::filesystem::path> FindDataFolder(const std::filesystem::path& programDir,
                                                    const std::filesystem::path& dataFromProgram);

// The shipped default settings of a data folder: Xelto.ini in it, or data/Xelto.ini when the
// data folder is the program's own (where Xelto.ini is the player's file).
std::filesystem::path DefaultSettingsIn(const std::filesystem::path& dataDir,
                                        const std::filesystem::path& programDir);

// Looks up every folder; creates nothing.
GameFolders LocateGameFolders(const std::filesystem::path& programDir,
                              const std::filesystem::path& dataFromProgram,
                              const UserEnvironment& env);
// The folders of the running program, with the data folder where this build installs it and the
// process's own environment.
GameFolders LocateProgramFolders();

// SDL's extra controller mappings (gamecontrollerdb.txt), in the order they are read: the data
// folder's, then the one in the folder of the player's settings file (his mapping of a
// controller wins). Never beside the program, which is /usr/games when installed.
std::vector<std::string> ControllerMappingFiles(const GameFolders& folders);

// Makes the player's settings file from the shipped default when there is none yet (its folder
// too, rw for the player alone). True when the settings file exists afterwards; false with the
// reason in `error`. A settings file that is already there is never touched.
bool MakeSettingsIfMissing(const GameFolders& folders, std::string* error);

// Sweeps away what saves of the player's files killed before they were done left behind (the
// temporary files of the settings file, of replays and of screenshots), leaving any that
// another running copy of the game is writing now.
void SweepStaleSaves(const GameFolders& folders);

}  // namespace xelto
