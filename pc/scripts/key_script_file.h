#pragma once
// Reading a key script from a file named by the user.

#include <cstddef>
#include <string>

#include "host/expected.h"

// The largest key script read: far beyond any script written by hand or recorded.
inline constexpr size_t kMaxKeyScriptBytes = 64u << 20;

// The whole key script: a regular file or a pipe of at most kMaxKeyScriptBytes, so that a
// device (/dev/zero) or a socket cannot fill the memory or keep the reader waiting for ever.
// Why not, when the file will not do.
Expected<std::string> ReadKeyScriptFile(const std::string& path);
