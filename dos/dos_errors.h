#pragma once
// The DOS error number a failed file operation reports, from the host's errno.

// 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 101 disk full, 150 write-protected disk, 160/161 device write/read fault.
int DosErrorFromErrno(int error, bool writing);
