#pragma once
// Readers of a file and the saves that rewrite it in place take turns through an advisory
// lock on the file itself (flock: it goes with the file, whichever name opened it), so a
// reader sees the whole old or the whole new contents, and two rewrites in place never mix.

enum class FileLockKind { Reading, Rewriting };

// Waits for the lock on the open file `fd`, held until `fd` is closed. Where the file system
// has no such locks, goes on without one.
void WaitForFileLock(int fd, FileLockKind kind);
