/*
 * Gives one run a temporary folder of its own and takes it away again. Enter remembers the current
 * folder, clears out abandoned folders, makes and locks a new one, moves into it and only then
 * writes the optional file, whose name is relative to the current folder. The destructor goes
 * back, deletes and then unlocks. The lock matters across processes: a sweep deletes only a folder
 * whose lock it can take.
 */
#include "host/private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "host/end_at_once.h"

namespace {

constexpr std::string_view kNameStart = "kormivex-";
constexpr size_t kRandomLetters = 6;  // as mkdtemp makes them
constexpr auto kLeftBehindAge = std::chrono::hours(24);

bool IsOfThisKind(const std::string& name) {
    // The prefix is 9 characters and mkdtemp fills in 6, so only names of exactly 15 characters
    // pass.
    return name.size() == kNameStart.size() + kRandomLetters && name.starts_with(kNameStart);
}

// Writes the whole of `bytes` to a new file `name` in the current folder.
Expected<void> WriteNewFile(std::string_view name, std::string_view bytes) {
    const std::string path(name);
    int fd;
    // O_EXCL makes an existing file or link of this name a failure, never something to overwrite.
    do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure{std::strerror(errno)};
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it counts as EIO instead of looping on; the error
        // is saved first because close may change errno.
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            return Failure{std::strerror(error)};
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) return Failure{std::strerror(errno)};
    return {};
}

}  // namespace

Expected<std::unique_ptr<PrivateFolder>> PrivateFolder::Enter(
    std::string_view name, const std::optional<std::string_view>& bytes) {
    std::error_code error;
    std::filesystem::path previous = std::filesystem::current_path(error);
    if (error) return Failure{error.message()};
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "kormivex-XXXXXX").string();
    if (error) return Failure{error.message()};
    RemoveLeftBehind(std::filesystem::path(pattern).parent_path(),
                     std::filesystem::file_time_type::clock::now() - kLeftBehindAge);
    // mkdtemp overwrites the six X in place, so from here on pattern is the real path.
    if (!mkdtemp(pattern.data())) return Failure{std::strerror(errno)};
    std::unique_ptr<PrivateFolder> folder(new PrivateFolder(previous, pattern));
    folder->lockFd_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder->lockFd_ >= 0) flock(folder->lockFd_, LOCK_EX | LOCK_NB);  // new: nobody has it
    // An end at once leaves no folder behind either.
    NoteBeforeEndingAtOnce([path = folder->path_](int status, std::string_view) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        return status;
    });
    if (chdir(pattern.c_str()) != 0) {
        const int chdirError = errno;
        std::filesystem::remove(pattern, error);
        // The removal was tried above and the current folder never changed, so an empty path_
        // leaves the destructor only the lock to close.
        folder->path_.clear();
        return Failure{std::strerror(chdirError)};
    }
    if (bytes)
        if (const Expected<void> written = WriteNewFile(name, *bytes); !written)
            return Failure{written.error()};  // the folder goes with `folder`
    return folder;
}

PrivateFolder::~PrivateFolder() {
    if (!path_.empty()) {
        std::error_code error;
        // Leave first, so the process is not left standing in a deleted folder; the error codes
        // keep these calls from throwing on a file system error.
        std::filesystem::current_path(previous_, error);
        std::filesystem::remove_all(path_, error);
    }
    if (lockFd_ >= 0) close(lockFd_);
}

void PrivateFolder::RemoveLeftBehind(const std::filesystem::path& parent,
                                     std::filesystem::file_time_type olderThan) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsOfThisKind(name)) continue;
        // A real folder of this user's (not a link to one), untouched for long enough.
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid())
            continue;
        const auto changed = std::filesystem::last_write_time(entry.path(), error);
        if (error || changed >= olderThan) continue;
        // In use while another process holds its lock.
        const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Getting the lock shows that no running owner holds it; it is kept until the deletion is
        // done.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), error);
        close(fd);
    }
}
