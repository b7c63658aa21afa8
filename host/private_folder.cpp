/*
 * Makes a temporary folder, enters it and writes at most one file there; the returned object owns
 * the folder, and its destructor goes back and deletes it. The object exists from just after
 * mkdtemp, so a failed write cleans up by dropping it.
 */
#include "host/private_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Writes the whole of `bytes` to a new file `name` in the current folder.
Expected<void> WriteNewFile(std::string_view name, std::string_view bytes) {
    const std::string path(name);
    int fd;
    // O_EXCL makes an existing name an error instead of overwriting it.
    do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure{std::strerror(errno)};
    // write may take fewer bytes than asked, so each pass resumes at done.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first because close can change errno.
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
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) return Failure{std::strerror(errno)};
    std::unique_ptr<PrivateFolder> folder(new PrivateFolder(previous, pattern));
    if (chdir(pattern.c_str()) != 0) {
        const int chdirError = errno;
        std::filesystem::remove(pattern, error);
        // With an empty path the destructor does nothing; the folder was never entered and is
        // already removed.
        folder->path_.clear();
        return Failure{std::strerror(chdirError)};
    }
    if (bytes)
        if (const Expected<void> written = WriteNewFile(name, *bytes); !written)
            return Failure{written.error()};  // the folder goes with `folder`
    return folder;
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code error;
    // Leaves before deleting, so the process does not stay in a removed folder.
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}
