// The program's own name, folder and version, its per-user work folder, the
// settings-file location, and small folder and file operations.
#pragma once
#include <string>
#include <vector>

// The path helpers (LowerExtension, FileBaseName, ...) that used to live here.
#include "model/io/paths.h"

namespace tv {

// The executable's file name without folder and extension.
std::string AppName();
// The executable's folder with a trailing slash.
std::string AppPath();
// Where the files shipped with the program lie (sample.ris, the help page,
// Brushes/, Languages/, Tutorials/), with a trailing slash: AppPath in a
// build tree, where they are copied beside the executable; in an installed
// tree (bin/tollvane) the data folder found from AppPath by the relative
// path fixed at build time (../share/tollvane/).
std::string DataPath();
// The installed tree: the data folder exists apart from the executable's.
// Its folders belong to the package manager, so settings and brushes go to
// the work folder even when the installed folder could be written (root).
bool InstalledLayout();
// Folder of a private library of the program (the editor module): AppPath
// in a build tree, the installed library folder (../lib/tollvane/) otherwise.
std::string LibraryPath();
// Four numbers from the build, "major.minor.patch.build".
std::string VersionString();
// $XDG_DATA_HOME (or ~/.local/share) + "/" + AppName + "/", created on every call.
std::string WorkFolder();
// $XDG_CONFIG_HOME (or ~/.config) + "/" + AppName + "/"; never created here.
std::string ConfigFolder();
// The executable's path with ".ini" (a build tree or a portable copy keeps
// its settings beside itself); ConfigFolder + AppName + ".ini" once writing
// beside the executable has failed (see ResolveSettingsFile), and always in
// an installed tree. Naming the file creates no folder.
std::string SettingsFileName();
// Start-up: tries to create/flush the settings file beside the executable and
// switches every later access to the config folder when that fails; a
// settings file of an earlier version in the work folder is then moved there.
void ResolveSettingsFile();
// Where earlier versions kept the settings outside the program's folder:
// WorkFolder + AppName + ".ini" (not created).
std::string FormerSettingsFileName();
// Moves the former settings file to the config folder once: only when the
// config folder holds none, never replacing one, and the old file goes only
// after the new one holds all of it. True when it was moved.
bool MoveFormerSettingsFile();
std::string TempFolder();
// Start-up: removes what killed runs of this program left (temporary files
// and folders named after a process that is gone).
void RemoveStaleTempFilesAtStart();

// For tests and embedding: pretend the executable is at this path ("" = real).
void SetExecutablePathForTesting(const std::string& path);

// Creates the folder and every missing parent; failures are not reported.
void ForceFolder(const std::string& path);
// Full paths of the plain files directly in the folder whose names do not
// begin with "."; the list is emptied first when the folder exists.
void ListFolderFiles(const std::string& folder, std::vector<std::string>& files);
bool DeleteFileQuietly(const std::string& path);
// A user's copy of a shipped folder (brushes, language files): copies the
// plain files of `shipped` into `folder` when `folder` holds none yet, each
// through a temporary name so that a copy cut short is never taken for the
// file. Nothing when the two are the same folder.
void SeedFolderFrom(const std::string& shipped, const std::string& folder);

}  // namespace tv
