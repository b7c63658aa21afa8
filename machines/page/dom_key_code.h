#pragma once
// The browser names the physical key of a KeyboardEvent by its `code` ("KeyA", "ArrowUp",
// "Numpad8"...): the names of the USB HID usages, which lead to the one BIOS key table.

#include <optional>
#include <string_view>

#include "pc/keyboard/hid_usage.h"

// The usage of the key named `code`; nothing for a name no PC key has ("", "Fn", "Unidentified").
std::optional<HidUsage> HidUsageOfCode(std::string_view code);
