#pragma once
// A folder of the process's own for one program's run, as a network game's follower runs in:
// made fresh under the temporary directory (mkdtemp: an unguessable name, mode 0700), holding
// only the files it is given, and the current folder while it lives; on its end the process
// goes back to where it was and the folder goes with all it holds, and so it does at an end at
// once (a stop signal, the window closed). The program's file access then sees those files
// and nothing of the folder the process was started in.
//
// While it lives the folder is locked (flock on the folder itself). A folder of this kind that
// a killed process left (kormivex-XXXXXX, this user's, older than a day, its lock free) is
// removed by the next one made.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "host/expected.h"

class PrivateFolder {
  public:
    // Makes the folder, writes `bytes` to its file `name` (a plain name; no file when `bytes`
    // is none) and enters it; or why not, with nothing left behind.
    static Expected<std::unique_ptr<PrivateFolder>> Enter(
        std::string_view name, const std::optional<std::string_view>& bytes);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Removes the folders of this kind under `parent` that processes killed before they could
    // remove their own left there: this user's, last changed before `olderThan`, not in use.
    static void RemoveLeftBehind(const std::filesystem::path& parent,
                                 std::filesystem::file_time_type olderThan);

  private:
    PrivateFolder(std::filesystem::path previous, std::filesystem::path path)
        : previous_(std::move(previous)), path_(std::move(path)) {}

    std::filesystem::path previous_;
    std::filesystem::path path_;
    int lockFd_ = -1;  // the folder, open and locked while it is in use
};
