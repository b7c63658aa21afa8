#pragma once
// The browser's game pads (its Gamepad API, looked at once a frame on the page's thread while
// one is there), each steering the player PadPlayers seats it on, as the window's controllers
// do. Buttons and axes are read in the browser's standard layout: the d-pad 12 to 15, A 0,
// Start 9, the left stick axes 0 and 1.

#include <array>
#include <functional>
#include <vector>

#include "pc/keyboard/pad_players.h"

class PagePads {
  public:
    // Looks at the pads: each push since the last look goes to `give`. True while any pad is
    // there, to be looked at again.
    bool Look(const std::function<void(const PadPush&)>& give);

  private:
    static constexpr int kButtons = 16;  // the standard layout's buttons that steer, and more
    struct Seen {
        bool connected = false;
        std::array<bool, kButtons> pressed{};
    };

    PadPlayers players_;
    std::vector<Seen> seen_;  // by the browser's index of the pad
};
