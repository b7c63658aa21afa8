#pragma once
// The settings file a network game's host sends in its stream's Start, read from the current
// folder, and the steering keys its remote players' pushes become. kxsim's host and the page's
// read it alike.

#include <cstdint>
#include <optional>
#include <vector>

#include "host/expected.h"
#include "pc/keyboard/steering_keys.h"

// The settings file of the current folder as the stream's Start carries it: its bytes, or
// none when there is none; a message when it cannot be read or is longer than any settings
// file kxcfg writes.
Expected<std::optional<std::vector<uint8_t>>> HostsSettings();

// The steering keys the game reads from `settings` (the shipped ones when there are none).
SteeringKeys KeysOf(const std::optional<std::vector<uint8_t>>& settings);
