#pragma once
// The per-user folder the programs run in when started from the desktop menu:
// $XDG_CONFIG_HOME/kormivex, or ~/.config/kormivex, where the game and its editor share one
// kormivex.cfg. Started from a terminal they run in the current folder instead, as under DOS;
// the programs themselves only ever open kormivex.cfg in the current folder.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

// Why the folder could not be found, made or entered, in words for the user.
class UserFolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The folder, from the values of XDG_CONFIG_HOME and HOME (null when unset). An empty or
// relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; then the folder is
// under HOME/.config. Throws UserFolderError when neither gives an absolute path.
std::filesystem::path UserFolderPath(const char* xdgConfigHome, const char* home);

// The settings file a new per-user folder gets: its name, and what it holds at first.
struct FirstSettings {
    const char* fileName;
    std::string_view bytes;
};

// Makes `folder` (and any missing parent, private to the user) unless it exists, gives it the
// settings file unless one is already there (an existing file, or a link, is never replaced,
// even when another start makes one at the same moment) and makes it the current directory.
// Throws UserFolderError; a failed copy leaves no file behind.
void EnterUserFolder(const std::filesystem::path& folder, const FirstSettings& settings);

// For the entries: enters the folder of this user's environment. False, after a message on
// `messages` naming `programName`, when that fails.
bool StartInUserFolder(const char* programName, const FirstSettings& settings,
                       std::ostream& messages);
