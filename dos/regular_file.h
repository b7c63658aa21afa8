#pragma once
// Reading a file that must be a regular one: a FIFO, a device, a socket or a directory under
// the name (after its symbolic links) counts as a file that cannot be opened, so a read never
// waits on a pipe or runs on through an endless device.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "host/expected.h"

class Dos;

// Gives the bytes of the regular file `name` to `take`, a block at a time, until `take`
// returns false or the file ends. False when `name` cannot be opened for reading or is no
// regular file. A read error after the open ends the program with the run-time error of its
// cause, reported at `where`.
bool ReadRegularFile(const char* name, Dos& dos, std::string_view where,
                     const std::function<bool(std::span<const uint8_t>)>& take);

// The same outside a program: a read error after the open is a failure, in the system's words.
Expected<bool> ReadRegularFileOutside(const char* name,
                                      const std::function<bool(std::span<const uint8_t>)>& take);
