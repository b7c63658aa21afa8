#pragma once
// Whether a file's bytes are a settings file as kxcfg writes one: read as the programs read
// them, then written back, they must come out the same. Pure bytes, for a file from elsewhere
// (the web page's upload).

#include <cstdint>
#include <span>
#include <string>

// What is wrong with `bytes` as a settings file, in words that follow "it" ("is empty",
// "has only 4 of the 17 lines kxcfg writes", ...); empty when nothing is.
std::string SettingsFileFault(std::span<const uint8_t> bytes);
