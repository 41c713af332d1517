// Writing files whole or not at all: the one writer of the settings file, the replays and the
// screenshots. Every file is first written in full to a temporary file of its folder (made with
// O_EXCL, so nothing that is there is ever opened), synced, then renamed into place, and the
// folder is synced after the rename. A crash at any moment leaves either the old file or the new,
// and at worst a temporary file ".NAME.XXXXXX", which a later run sweeps away (SweepStaleTemps):
// each writer holds a lock on its temporary file from its making to its rename, so that a sweep
// tells a dead writer's file from one being written, by another run of the game too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/FileIo.h"

namespace xelto {

// What a file should hold, made from what it holds now (nullopt when there is no file yet);
// nullopt leaves the file as it is.
using FileEdit = std::function<std::optional<std::string>(const std::optional<std::string>& now)>;

// Replaces the file at `path` with what `edit` makes of its bytes as they are now, read (within
// the limit of `kind`) while holding the folder's lock: writers in the same folder take turns,
// so no other program's write falls between the reading and the writing. A link is followed to
// the file it finally names (which need not exist yet) and stays a link. The new file keeps the
// old one's permissions and owner; a new file gets rw-r--r--. Two cases are written in place
// instead (the bytes over the old ones, then synced): a file with more than one hard link, so
// that all its names agree, and a writable file in a folder that takes no new file, which
// `warning` then reports. A file that is read-only, or cannot be read, or a folder in its place,
// is left alone. On failure the old file is left intact, `error` says why and false is returned.
bool EditFile(FileKind kind, const std::string& path, const FileEdit& edit, std::string* error,
              std::string* warning = nullptr);

// EditFile with `bytes`, whatever the file holds now.
bool ReplaceFile(FileKind kind, const std::string& path, std::string_view bytes, std::string* error,
                 std::string* warning = nullptr);

// The file that `path` finally names, its symbolic links followed (it need not exist): where a
// write to `path` goes. nullopt with the reason in `error` when a link cannot be followed.
std::optional<std::string> ResolveLinks(std::string path, std::string* error);

// Renames `from` to `to` unless `to` is taken: 0, or -1 with errno (EEXIST for a taken name).
// RENAME_NOREPLACE, or a hard link where the file system has no such rename; in the browser's
// file system, which has neither, a rename after checking that the name is free (the page is the
// only program that writes there).
int RenameNoReplace(const std::string& from, const std::string& to);

// Writes `bytes` as the file `path` unless there is one (or a link) of that name already: true
// when the file is there afterwards, whoever made it; false with the reason in `error`.
bool WriteFileIfAbsent(const std::string& path, std::string_view bytes, std::string* error);

// Which files' temporary files a sweep may remove: true for the name of the file it becomes.
using TempOwner = std::function<bool(std::string_view name)>;

// Removes from `folder` the temporary files ".NAME.XXXXXX" of writers that were killed before
// their rename (for each NAME that `ours` accepts): only plain files of our own that no running
// writer holds; a file that is being written, by any program that writes as these do, is left.
void SweepStaleTemps(const std::string& folder, const TempOwner& ours);

// Writes `bytes` as a new file in `folder`, named `stem` + `ext`, or `stem`-2 + `ext`, -3, ...
// when the name is taken. Whole or not at all (renamed with RENAME_NOREPLACE), and never over
// anything that is there, a link someone planted included. The path written, or nullopt with the
// reason in `why`.
std::optional<std::string> WriteNewFile(const std::string& folder, const std::string& stem,
                                        const std::string& ext, std::string_view bytes,
                                        std::string* why);

}  // namespace xelto
