#pragma once
// The shipped default settings (data/kormivex.cfg, compiled in at build time): what a new
// per-user folder's kormivex.cfg starts as.

#include <string_view>

std::string_view ShippedDefaultSettings();
