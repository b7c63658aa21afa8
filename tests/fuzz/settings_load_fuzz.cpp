// LoadSettings on any file contents: it loads, reads nothing out of bounds, and what it
// loaded saves and loads again as the same record, in a file of n + 50 bytes.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless_machine.h"
#include "platform/program.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool SameRecord(const Settings& a, const Settings& b) {
    return a.modeName == b.modeName && a.keys == b.keys;
}

std::string FileBytes() {
    std::ifstream in(kSettingsFileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void LoadSaveLoad(Dos& dos) {
    Settings loaded;
    fuzz::Check(LoadSettings(loaded, dos), "a file that opens always loads");
    fuzz::Check(loaded.modeName.size() <= Settings::kModeNameMax, "the mode text is 0..255 bytes");
    fuzz::Check(loaded.modeName.find_first_of("\r\x1a") == std::string::npos,
                "the mode text ends before a CR or an end-of-text byte");

    SaveSettings(loaded, dos);
    fuzz::Check(FileBytes().size() == loaded.modeName.size() + 50, "a saved file has n + 50 bytes");

    Settings again;
    again.modeName = "not loaded";
    fuzz::Check(LoadSettings(again, dos), "the saved file loads");
    fuzz::Check(SameRecord(loaded, again), "saving and loading again gives the same record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InOwnDirectory inOwnDirectory;
    {
        std::ofstream out(kSettingsFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        fuzz::Check(static_cast<bool>(out), "the fuzzer's file could not be written");
    }
    HeadlessMachine machine(HeadlessOptions{});
    std::ostringstream standardOutput;
    int status = RunProgram(machine, standardOutput, LoadSaveLoad);
    fuzz::Check(status == 0, "loading and saving a regular file ends in an orderly way");
    fuzz::Check(standardOutput.str().empty(), "no run-time error is reported");
    return 0;
}
