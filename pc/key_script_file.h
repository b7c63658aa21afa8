#pragma once
// Reading a key script from a file named by the user.

#include <cstddef>
#include <optional>
#include <string>

// The largest key script read: far beyond any script written by hand or recorded.
inline constexpr size_t kMaxKeyScriptBytes = 64u << 20;

// The whole key script: a regular file or a pipe of at most kMaxKeyScriptBytes, so that a
// device (/dev/zero) or a socket cannot fill the memory or keep the reader waiting for ever.
// None, with the reason in `why`, when the file will not do.
std::optional<std::string> ReadKeyScriptFile(const std::string& path, std::string& why);
