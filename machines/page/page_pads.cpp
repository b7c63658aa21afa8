/*
 * Samples the browser's game pads and compares them with what the last look saw, so that
 * PadPlayers hears only of pads coming and going and of buttons newly pressed, but gets the
 * stick's position at each look. The pushes it answers with go straight to the caller.
 */
#include "machines/page/page_pads.h"

#include <emscripten/html5.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The standard layout's buttons that steer, with what each is.
constexpr std::pair<int, PadButton> kButtonsOfPad[] = {
    {12, PadButton::Up},   {15, PadButton::Right}, {13, PadButton::Down},
    {14, PadButton::Left}, {0, PadButton::A},      {9, PadButton::Start},
};

// An axis of the browser's, -1..1, on the scale of -32768..32767 the sticks are read in.
int StickValue(double axis) {
    // fmin and fmax pass over a NaN, which would otherwise come out as 1.0, a stick pushed fully.
    if (!std::isfinite(axis)) return 0;
    // Clamped first, so -1 gives -32767 and 0.5 gives 16384.
    return static_cast<int>(std::lround(std::fmax(-1.0, std::fmin(1.0, axis)) * 32767));
}

}  // namespace

bool PagePads::Look(const std::function<void(const PadPush&)>& give) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return false;
    const int count = emscripten_get_num_gamepads();
    bool any = false;
    // Only ever grows: a pad whose index is now past count still has its entry below, and so is
    // disconnected.
    if (count > static_cast<int>(seen_.size())) seen_.resize(static_cast<size_t>(count));
    for (int index = 0; index < static_cast<int>(seen_.size()); ++index) {
        Seen& seen = seen_[static_cast<size_t>(index)];
        EmscriptenGamepadEvent pad{};
        const bool there =
            index < count &&
            emscripten_get_gamepad_status(index, &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
            pad.connected;
        if (!there) {
            if (seen.connected) players_.Disconnect(index);
            // Forgets held buttons too: one still down when the pad returns counts as a new press.
            seen = Seen{};
            continue;
        }
        any = true;
        if (!seen.connected) {
            seen.connected = true;
            players_.Connect(index);
        }
        for (const auto& [number, button] : kButtonsOfPad) {
            const bool pressed = number < pad.numButtons && pad.digitalButton[number];
            if (pressed && !seen.pressed[static_cast<size_t>(number)])
                if (const std::optional<PadPush> push = players_.Pressed(index, button))
                    give(*push);
            // Kept even where no push came of it, so a held button is not tried again until
            // released.
            seen.pressed[static_cast<size_t>(number)] = pressed;
        }
        for (int axis = 0; axis < 2 && axis < pad.numAxes; ++axis)
            if (const std::optional<PadPush> push =
                    players_.StickMoved(index, axis, StickValue(pad.axis[axis])))
                give(*push);
    }
    return any;
}
