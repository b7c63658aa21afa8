#pragma once
// A whole file's bytes, read at once.

#include <optional>
#include <string>

// The file's bytes; none, with the cause in `error` (an errno value), when it cannot be opened
// or read (a folder, say, opens but cannot be read).
std::optional<std::string> ReadFileBytes(const std::string& path, int& error);
