#include "host/user_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "kormivex";
// The XDG base directory rules make missing folders private to the user.
constexpr mode_t kFolderMode = 0700;

// The failure `what`, for the reason `error`, an errno value.
Failure Failed(const std::string& what, int error) { return {what + ": " + std::strerror(error)}; }

// Gives the new file or folder open as `fd` the owner and group of the folder it was made in:
// root started with a user's HOME (sudo -E keeps it) makes that user's folders and settings, not
// ones the user cannot enter or save. Only root can give a file away; anyone else's new files
// are their own already. 0, or the errno value of the failure.
int GiveToOwnerOf(const fs::path& folder, int fd) {
    if (geteuid() != 0) return 0;
    struct stat owner;
    if (stat(folder.c_str(), &owner) != 0 || fchown(fd, owner.st_uid, owner.st_gid) != 0)
        return errno;
    return 0;
}

// Gives the folder just made at `made` in `parent` the parent's owner (see GiveToOwnerOf). It
// is opened without following a link, so a link put in its place is never given away.
Expected<void> GiveToParentsOwner(const fs::path& made, const fs::path& parent) {
    if (geteuid() != 0) return {};
    int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = fd < 0 ? errno : GiveToOwnerOf(parent.empty() ? fs::path(".") : parent, fd);
    if (fd >= 0) close(fd);
    if (error) return Failed("cannot give the folder " + made.string() + " to its owner", error);
    return {};
}

// Each missing folder of `folder`, from the outermost in.
Expected<void> MakeFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        const fs::path parent = partial;
        partial /= part;
        if (mkdir(partial.c_str(), kFolderMode) == 0) {
            if (Expected<void> given = GiveToParentsOwner(partial, parent); !given) return given;
            continue;
        }
        int error = errno;
        if (error != EEXIST) return Failed("cannot make the folder " + partial.string(), error);
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        int error = errno;
        return Failed("cannot reach the folder " + folder.string(), error);
    }
    if (!S_ISDIR(info.st_mode)) return Failed("cannot use " + folder.string(), ENOTDIR);
    return {};
}

// The permission bits of a new file under the process's umask.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes `bytes` to a temporary file in the current folder and links it in as `name`: the
// name appears only with the whole contents, and never replaces a file that appeared since.
// The file is the folder owner's (see GiveToOwnerOf).
// 0, or the errno value of the failure.
int CreateWhole(const char* name, std::string_view bytes) {
    std::string tempName = std::string(".") + name + ".XXXXXX";
    int fd = mkstemp(tempName.data());
    if (fd < 0) return errno;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        unlink(tempName.c_str());
        return error;
    }
    int error = fchmod(fd, NewFileMode()) != 0 ? errno : GiveToOwnerOf(".", fd);
    if (!error && (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
                   std::fflush(file) != 0 || fsync(fd) != 0))
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno;
    if (!error && link(tempName.c_str(), name) != 0 && errno != EEXIST) error = errno;
    unlink(tempName.c_str());
    return error;
}

// The home folder from the user database, for an environment without HOME.
std::string HomeFromPasswd() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? size : 16384, '\0');
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_dir ? found->pw_dir : "";
}

}  // namespace

Expected<fs::path> UserFolderPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        return fs::path(xdgConfigHome) / kFolderName;
    if (home && fs::path(home).is_absolute()) return fs::path(home) / ".config" / kFolderName;
    return Failure{
        "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path"};
}

Expected<void> EnterUserFolder(const fs::path& folder, const FirstSettings& settings) {
    if (Expected<void> made = MakeFolders(folder); !made) return made;
    if (chdir(folder.c_str()) != 0) {
        int error = errno;
        return Failed("cannot enter the folder " + folder.string(), error);
    }
    struct stat existing;
    if (lstat(settings.fileName, &existing) == 0) return {};
    if (int error = CreateWhole(settings.fileName, settings.bytes))
        return Failed("cannot write " + (folder / settings.fileName).string(), error);
    return {};
}

Expected<fs::path> UserFolderOfThisUser() {
    const char* home = std::getenv("HOME");
    std::string passwdHome;
    if (!home) {
        passwdHome = HomeFromPasswd();
        home = passwdHome.c_str();
    }
    return UserFolderPath(std::getenv("XDG_CONFIG_HOME"), home);
}

bool StartInUserFolder(const char* programName, const FirstSettings& settings,
                       std::ostream& messages) {
    const Expected<fs::path> folder = UserFolderOfThisUser();
    Expected<void> entered = folder ? EnterUserFolder(*folder, settings) : Failure{folder.error()};
    if (entered) return true;
    messages << programName << ": " << entered.error() << std::endl;
    return false;
}
