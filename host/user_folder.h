#pragma once
// The per-user folder the programs run in when started from the desktop menu:
// $XDG_CONFIG_HOME/kormivex, or ~/.config/kormivex, where the game and its editor share one
// kormivex.cfg. Started from a terminal they run in the current folder instead, as under DOS;
// the programs themselves only ever open kormivex.cfg in the current folder.

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "host/expected.h"

// The folder, from the values of XDG_CONFIG_HOME and HOME (null when unset). An empty or
// relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; then the folder is
// under HOME/.config. Why not, when neither gives an absolute path.
Expected<std::filesystem::path> UserFolderPath(const char* xdgConfigHome, const char* home);

// The folder of this process's environment: UserFolderPath of XDG_CONFIG_HOME and HOME, or,
// where HOME is not set, of the home the user database gives this user.
Expected<std::filesystem::path> UserFolderOfThisUser();

// The settings file a new per-user folder gets: its name, and what it holds at first.
struct FirstSettings {
    const char* fileName;
    std::string_view bytes;
};

// Makes `folder` (and any missing parent, private to the user) unless it exists, gives it the
// settings file unless one is already there (an existing file, or a link, is never replaced,
// even when another start makes one at the same moment) and makes it the current directory.
// Run as root, what it makes belongs to the owner of the folder it is made in (root with a
// user's HOME makes that user's folders). Why not (which folder or file, and the system's
// reason) when it fails; a failed copy leaves no file behind.
Expected<void> EnterUserFolder(const std::filesystem::path& folder, const FirstSettings& settings);

// For the entries: enters the folder of this user's environment. False, after a message on
// `messages` naming `programName`, when that fails.
bool StartInUserFolder(const char* programName, const FirstSettings& settings,
                       std::ostream& messages);
