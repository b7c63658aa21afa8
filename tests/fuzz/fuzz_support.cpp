/*
 * Turns fuzzer bytes into key scripts and gives inputs a private directory to run in. The
 * directory is made when the first InOwnDirectory needs it, reused by later ones and removed at
 * exit. Each guard returns through a descriptor opened before it changes directory, and failures
 * to make, enter or leave the directory abort through Check.
 */
#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

namespace {

std::string ownDirectory;

void RemoveOwnDirectory() {
    // The error_code overload reports a failed removal without throwing; an exception leaving an
    // exit handler would terminate the process.
    std::error_code error;
    std::filesystem::remove_all(ownDirectory, error);
}

const std::string& OwnDirectory() {
    if (ownDirectory.empty()) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kx-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
        Check(mkdtemp(pattern.data()) != nullptr, "cannot make a working directory");
        ownDirectory = pattern;
        std::atexit(RemoveOwnDirectory);
    }
    return ownDirectory;
}

}  // namespace

KeyScript DecodeKeys(const uint8_t* data, size_t size, size_t maxCodes) {
    KeyScript script;
    // Operand bytes advance i but not codes: 0xFE 0x02 0x41 counts as two codes, a wait of 3 and
    // the key A.
    for (size_t i = 0, codes = 0; i < size && codes < maxCodes; ++i, ++codes) {
        const uint8_t code = data[i];
        const bool hasNext = i + 1 < size;
        switch (code) {
            case 0x00:
                if (hasNext) script.AddKey({0, data[++i]});
                break;
            case 0xFD:
                script.AddBreak();
                break;
            case 0xFE:
                if (hasNext) script.AddWait(data[++i] + 1u);
                break;
            case 0xFF:
                if (hasNext) script.AddKey({data[++i], 0});
                break;
            default:
                script.AddKey({code, 0});
        }
    }
    return script;
}

InOwnDirectory::InOwnDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    Check(previous_ >= 0, "cannot hold on to the fuzzer's directory");
    Check(chdir(OwnDirectory().c_str()) == 0, "cannot enter the working directory");
}

InOwnDirectory::~InOwnDirectory() {
    Check(fchdir(previous_) == 0, "cannot go back to the fuzzer's directory");
    close(previous_);
}

void Check(bool holds, std::string_view message) {
    if (holds) return;
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
    abort();
}

}  // namespace fuzz
