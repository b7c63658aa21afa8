#pragma once
// Rewriting a whole file as the file its name stands for: through its symbolic links, for
// every hard link to it, with its owner, group and permission bits, and crash-safe wherever
// the system allows it.
//
// The new contents go to a temporary file in the folder of the file that the name names
// after its links (an unnamed one where the file system has them, which a kill cannot leave
// behind), which replaces the old file by a rename only once it is complete and synced; a
// failure leaves the old file as it was. Where a new file cannot stand for the old one (the
// folder cannot be written, the file has other names, its owner or group cannot be given to
// a new file), the file is rewritten in place, as DOS did: truncated, written and synced,
// under the file's lock (dos/file_lock.h), so that readers and other rewrites wait for it.
// An end at once (the window closed, a stop signal) waits while either runs.

#include <string_view>

class Dos;

// Makes `name` hold exactly `bytes`. Every failure ends the program with the run-time error
// of its cause, reported at `where`. A name that stands for something other than a regular
// file (a directory, a device, a FIFO) is not replaced: access denied.
void ReplaceFile(const char* name, std::string_view bytes, Dos& dos, std::string_view where);
