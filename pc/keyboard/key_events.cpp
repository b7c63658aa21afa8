/*
 * Passes the translator's actions, in order, to the keyboard buffer and break flag, and hands
 * full-screen toggles back to the caller.
 */
#include "pc/keyboard/key_events.h"

#include <vector>

KeyEvents::Delivered KeyEvents::Deliver() {
    // Comes before TakeActions, because an AltGr key still waiting for its text becomes its Alt
    // word here.
    translator_.EventsDrained();
    const std::vector<KeyAction> actions = translator_.TakeActions();
    Delivered delivered;
    delivered.anything = !actions.empty();
    for (const KeyAction& action : actions) {
        switch (action.kind) {
            case KeyAction::Kind::Key:
                if (typing_ == Typing::ToProgram) keyboard_.Push(action.key);
                break;
            case KeyAction::Kind::Break:
                keyboard_.NoteBreak();
                break;
            case KeyAction::Kind::ToggleFullscreen:
                delivered.toggleFullscreen = !delivered.toggleFullscreen;
                break;
        }
    }
    return delivered;
}
