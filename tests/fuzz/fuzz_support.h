#pragma once
// What the fuzz targets share: key scripts decoded from the fuzzer's bytes, a working
// directory of their own for kormivex.cfg, and a check that stops the run with a message.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/scripts/key_script.h"

namespace fuzz {

// The most key checks one wait item of a decoded script stands for.
inline constexpr uint32_t kMaxWait = 256;

// Decodes bytes into key script items, so that any bytes are a script and plain text is its
// own keys:
//   0x00 s     a key without a character, scan code s (ReadKey gives 0, then s)
//   0xFD       the break key
//   0xFE n     n + 1 looks at the keyboard that find no key
//   0xFF c     the key that types character c (for the codes 0xFD..0xFF)
//   any other  the key that types that character code
// A code whose second byte is missing is dropped; codes after the first `maxCodes` too.
KeyScript DecodeKeys(const uint8_t* data, size_t size, size_t maxCodes = SIZE_MAX);

// Makes the fuzz target's own directory (fresh, under /dev/shm or else the temporary
// directory; removed with all it holds when the process exits) the current directory for
// its lifetime, then goes back, so the fuzzer's own relative paths keep their meaning between
// inputs. A memory file system keeps the saves' fsync calls cheap. The fuzzer writes a crash
// input while this is in force: give it an absolute -artifact_prefix.
class InOwnDirectory {
  public:
    InOwnDirectory();
    ~InOwnDirectory();
    InOwnDirectory(const InOwnDirectory&) = delete;
    InOwnDirectory& operator=(const InOwnDirectory&) = delete;

  private:
    int previous_;
};

// When `holds` is false: the message on standard error, then abort(), which the fuzzer
// reports as a crash with the input that caused it.
void Check(bool holds, std::string_view message);

}  // namespace fuzz
