#pragma once
// A machine for tests of the DOS layer alone: the test puts keys straight into the keyboard
// buffer, as keys typed ahead would be, and the machine never adds one of its own. A program
// that must wait for a key finds none and gets NoKeyWaiting instead of waiting for ever.

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "pc/machine.h"

struct NoKeyWaiting : std::runtime_error {
    NoKeyWaiting() : std::runtime_error("the program waited for a key and none will come") {}
};

class TypeAheadMachine : public Machine {
  public:
    void KeyboardIdle() override { ++idleChecks; }
    void AwaitKey() override {
        if (!keyboard.HasKey() && !keyboard.BreakPending()) throw NoKeyWaiting();
    }
    TimeOfDay Clock() override { return {}; }
    void Sleep(uint16_t ms) override { sleptMs += ms; }

    // Pushes the keys that type each byte of `text`, with no scan code.
    void Type(std::string_view text) {
        for (char c : text) keyboard.Push(BiosKey{static_cast<uint8_t>(c), 0});
    }

    int idleChecks = 0;
    uint64_t sleptMs = 0;
};
