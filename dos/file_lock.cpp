/*
 * Blocks until flock grants a shared or exclusive lock, retrying after signals.
 */
#include "dos/file_lock.h"

#include <sys/file.h>

#include <cerrno>

void WaitForFileLock(int fd, FileLockKind kind) {
    const int operation = kind == FileLockKind::Reading ? LOCK_SH : LOCK_EX;
    while (flock(fd, operation) != 0 && errno == EINTR) {
    }
}
