#include "dos/file_replacing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/dos.h"
#include "dos/dos_errors.h"
#include "dos/file_lock.h"
#include "host/end_at_once.h"

namespace {

// As many symbolic links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
// Attempts at a free name for the temporary file before the save gives up.
constexpr int kMaxNameAttempts = 100;

// Ends the program with the run-time error for `error`; the save's own files are closed and
// removed on the way out.
struct Failure {
    Dos& dos;
    std::string_view where;
    [[noreturn]] void operator()(int error) const {
        dos.RunError(DosErrorFromErrno(error, true), where);
    }
};

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(Descriptor&& other) : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    void Take(int fd) { fd_ = fd; }
    // Closes now, for the error close reports; 0 or errno.
    int Close() {
        const int result = close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// A temporary file of the save: removed again unless it was renamed into place.
struct TemporaryFile {
    Descriptor fd;
    std::string name;  // empty while it has no name (an unnamed file) or once it is in place
    ~TemporaryFile() {
        if (!name.empty()) unlink(name.c_str());
    }
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file that `path` names once its symbolic links are followed, each relative
// to the folder it lies in; the file there need not exist. 0 or errno.
int FollowLinks(std::string& path) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode)) return 0;
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        target.resize(static_cast<size_t>(n));
        if (target.empty()) return ENOENT;
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

// A temporary file's name: a dot, the file's own name, ".kx-unfinished-save-" and six random
// letters or digits (as mkostemp makes them too). No user names a file so, which is how a
// later save knows what a killed one left (a user's ".kormivex.cfg.backup" is never one).
constexpr size_t kRandomLength = 6;

std::string TemporaryNameStart(const std::string& path) {
    return "." + BaseNameOf(path) + ".kx-unfinished-save-";
}

// The path of a temporary file beside the file, but for its random letters.
std::string TemporaryPrefix(const std::string& path) {
    return FolderOf(path) + "/" + TemporaryNameStart(path);
}

std::string RandomLetters() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[kRandomLength] = {};
    // getentropy, not getrandom: every C library the programs are built with has it (the web
    // page's too).
    if (getentropy(random, sizeof random) != 0)
        for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    std::string letters;
    for (unsigned char r : random) letters += kLetters[r % (sizeof kLetters - 1)];
    return letters;
}

// An unnamed file in the folder, where the file system makes them and /proc can give it a
// name at the end; else a named one. 0 or errno.
int CreateTemporary(const std::string& path, TemporaryFile& temporary) {
    const std::string folder = FolderOf(path);
    if (access("/proc/self/fd", X_OK) == 0) {
        int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temporary.fd.Take(fd);
            return 0;
        }
        // Not made here (EOPNOTSUPP, EISDIR, EINVAL), or EPERM, which an unnamed file also
        // meets in a folder that was removed: a named file then tells the cause as any
        // create does.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != EPERM)
            return errno;
    }
    std::string pattern = TemporaryPrefix(path) + std::string(kRandomLength, 'X');
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    temporary.fd.Take(fd);
    temporary.name = pattern;
    return 0;
}

// Gives an unnamed temporary file a name of its own beside the file. 0 or errno.
int NameTemporary(const std::string& path, TemporaryFile& temporary) {
    if (!temporary.name.empty()) return 0;
    const std::string open = "/proc/self/fd/" + std::to_string(temporary.fd.Get());
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = TemporaryPrefix(path) + RandomLetters();
        if (linkat(AT_FDCWD, open.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.name = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Writes all of `bytes`; 0 or errno (ENOSPC when the disk took fewer than were written).
int WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int SyncAndClose(Descriptor& fd) {
    if (fsync(fd.Get()) != 0) return errno;
    return fd.Close();
}

// The permission bits of a new file under the process's umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the temporary file the old file's owner and group. False when this process may not.
bool TakeOwner(int fd, const struct stat& old, const Failure& fail) {
    struct stat info;
    if (fstat(fd, &info) != 0) fail(errno);
    if (info.st_uid == old.st_uid && info.st_gid == old.st_gid) return true;
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    if (errno != EPERM) fail(errno);
    return false;
}

// Refusals that come from the folder (it cannot be written, or it is sticky and the file is
// another's) rather than from the file.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM; }

// The crash-safe replace. False, with nothing changed, where a new file cannot stand for the
// old one: the folder refuses a new name there, or the owner cannot be kept.
bool ReplaceByRename(const std::string& path, std::string_view bytes, const struct stat* old,
                     const Descriptor& folder, const Failure& fail) {
    auto failUnlessInPlace = [&](int error) {
        if (!old || !FolderRefuses(error)) fail(error);
    };
    TemporaryFile temporary;
    if (int error = CreateTemporary(path, temporary)) {
        failUnlessInPlace(error);
        return false;
    }
    const int fd = temporary.fd.Get();
    if (old && !TakeOwner(fd, *old, fail)) return false;
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (fchmod(fd, old ? old->st_mode & 07777 : NewFileMode()) != 0) fail(errno);
    if (int error = WriteAll(fd, bytes)) fail(error);
    if (fsync(fd) != 0) fail(errno);
    // From the link of an unnamed file to the rename, a kill would leave the complete new file
    // under its temporary name: the two calls follow each other at once. (The file is closed
    // with the descriptor; after fsync, closing it can lose nothing.)
    if (int error = NameTemporary(path, temporary)) {
        failUnlessInPlace(error);
        return false;
    }
    if (rename(temporary.name.c_str(), path.c_str()) != 0) {
        failUnlessInPlace(errno);
        return false;
    }
    temporary.name.clear();

    // Make the rename itself durable.
    if (folder.Get() >= 0) fsync(folder.Get());
    return true;
}

// Whether `entry` is named as a save names its temporary files for `path`.
bool IsTemporaryName(const std::string& path, std::string_view entry) {
    const std::string prefix = TemporaryNameStart(path);
    if (entry.size() != prefix.size() + kRandomLength || !entry.starts_with(prefix)) return false;
    for (char c : entry.substr(prefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Saves into one folder take turns (a lock on the folder itself), so that each can remove the
// temporary files that a killed save left there: while it holds the lock, no other save has
// one. It removes only what it can tell for such a file: a regular file with no other name,
// named as a save names its own. The lock goes with the descriptor; where the folder cannot
// be locked, nothing is removed.
Descriptor TakeTurnInFolder(const std::string& path) {
    Descriptor folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return folder;
    int locked;
    do locked = flock(folder.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) return folder;
    const int listing = dup(folder.Get());
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0) close(listing);
        return folder;
    }
    while (const dirent* entry = readdir(entries)) {
        struct stat info;
        if (IsTemporaryName(path, entry->d_name) &&
            fstatat(folder.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_nlink == 1)
            unlinkat(folder.Get(), entry->d_name, 0);
    }
    closedir(entries);
    return folder;
}

// The old file truncated and written again: every name and the owner stay, but a failure
// leaves it empty or incomplete. It is truncated only once this save has it to itself, so
// that readers and other saves in place (through another name) see it whole.
void RewriteInPlace(const std::string& path, std::string_view bytes, const Failure& fail) {
    Descriptor fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) fail(errno);
    WaitForFileLock(fd.Get(), FileLockKind::Rewriting);
    if (ftruncate(fd.Get(), 0) != 0) fail(errno);
    if (int error = WriteAll(fd.Get(), bytes)) fail(error);
    if (int error = SyncAndClose(fd)) fail(error);
}

}  // namespace

void ReplaceFile(const char* name, std::string_view bytes, Dos& dos, std::string_view where) {
    auto replacing = HoldOffEndAtOnce();
    const Failure fail{dos, where};

    std::string path = name;
    if (int error = FollowLinks(path)) fail(error);
    const Descriptor folder = TakeTurnInFolder(path);
    struct stat old;
    const bool exists = lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) fail(errno);
    if (exists && !S_ISREG(old.st_mode)) fail(S_ISDIR(old.st_mode) ? EISDIR : EACCES);

    // A rename would part the other names from the new contents.
    const bool otherNames = exists && old.st_nlink > 1;
    if (otherNames || !ReplaceByRename(path, bytes, exists ? &old : nullptr, folder, fail))
        RewriteInPlace(path, bytes, fail);
    // A machine that keeps its files elsewhere (the web page's browser storage) stores it now.
    if (int error = dos.GetMachine().KeepFiles()) fail(error);
}
