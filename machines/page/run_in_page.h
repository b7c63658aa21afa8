#pragma once
// Runs a DOS program in the web page: the canvas#screen is its screen and keyboard. The only
// way into the web machine; it shows nothing of the browser.

#include <optional>

#include "machines/page/page_network.h"
#include "pc/keyboard/steering_keys.h"
#include "pc/machine.h"

// Starts `run` on a worker thread of its own and returns at once, leaving the page running:
// its thread takes the key events and draws the screen at each animation frame. When the
// program ends, its last screen stays and the page is told its exit status. In a network game
// (`network`), a host's program starts once its room is open, and a follower's once the host's
// stream has begun, in the current folder with the host's settings file; a follower's keys
// steer its own player at the host, never its program. The browser's game pads press the keys
// `padKeys` gives each player, or steer a follower's player; without either they do nothing.
void RunInPage(ProgramRun run, PageNetworkOptions network = {},
               std::optional<SteeringKeys> padKeys = std::nullopt);
