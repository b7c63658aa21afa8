// The page's check of a settings file the player uploads, through the programs' own codec: the
// page calls kx_settings_fault with the file's bytes and gets what is wrong with them as a
// settings file kxcfg writes ("" when nothing is).
#include "settings/settings_check.h"

#include <cstdint>
#include <string>

extern "C" const char* kx_settings_fault(const uint8_t* bytes, int size) {
    static std::string fault;
    fault = SettingsFileFault(std::span(bytes, static_cast<size_t>(size)));
    return fault.c_str();
}
