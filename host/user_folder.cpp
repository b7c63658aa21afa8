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

// Throws the failure `what` with the reason `error`, an errno value.
[[noreturn]] void Fail(const std::string& what, int error) {
    throw UserFolderError(what + ": " + std::strerror(error));
}

// Each missing folder of `folder`, from the outermost in.
void MakeFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), kFolderMode) == 0) continue;
        int error = errno;
        if (error != EEXIST) Fail("cannot make the folder " + partial.string(), error);
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        int error = errno;
        Fail("cannot reach the folder " + folder.string(), error);
    }
    if (!S_ISDIR(info.st_mode)) Fail("cannot use " + folder.string(), ENOTDIR);
}

// The permission bits of a new file under the process's umask.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes `bytes` to a temporary file in the current folder and links it in as `name`: the
// name appears only with the whole contents, and never replaces a file that appeared since.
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
    int error = 0;
    if (fchmod(fd, NewFileMode()) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0 || fsync(fd) != 0)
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

fs::path UserFolderPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        return fs::path(xdgConfigHome) / kFolderName;
    if (home && fs::path(home).is_absolute()) return fs::path(home) / ".config" / kFolderName;
    throw UserFolderError(
        "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path");
}

void EnterUserFolder(const fs::path& folder, const FirstSettings& settings) {
    MakeFolders(folder);
    if (chdir(folder.c_str()) != 0) {
        int error = errno;
        Fail("cannot enter the folder " + folder.string(), error);
    }
    struct stat existing;
    if (lstat(settings.fileName, &existing) == 0) return;
    if (int error = CreateWhole(settings.fileName, settings.bytes))
        Fail("cannot write " + (folder / settings.fileName).string(), error);
}

bool StartInUserFolder(const char* programName, const FirstSettings& settings,
                       std::ostream& messages) {
    try {
        const char* home = std::getenv("HOME");
        std::string passwdHome;
        if (!home) {
            passwdHome = HomeFromPasswd();
            home = passwdHome.c_str();
        }
        EnterUserFolder(UserFolderPath(std::getenv("XDG_CONFIG_HOME"), home), settings);
        return true;
    } catch (const UserFolderError& error) {
        messages << programName << ": " << error.what() << std::endl;
        return false;
    }
}
