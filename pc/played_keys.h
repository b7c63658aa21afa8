#pragma once
// A real-time machine's keyboard when its keys are played to it (a recording's KeyScriptPlayer,
// a network host's StreamFollower) instead of coming from its own keys: each look that finds
// none takes the next item, and a wait for a key takes items until a key. Once they are spent,
// the program ends with `spentStatus`.

#include "pc/key_script_player.h"
#include "pc/keyboard.h"
#include "pc/program_end.h"

template <typename Keys>
void IdleOnPlayedKeys(Keys& keys, Keyboard& keyboard, int spentStatus) {
    if (keys.Idle(keyboard) == KeyScriptPlayer::Step::Spent) throw ProgramEnd{spentStatus};
}

template <typename Keys>
void AwaitPlayedKey(Keys& keys, Keyboard& keyboard, int spentStatus) {
    KeyScriptPlayer::Step step;
    while ((step = keys.Await(keyboard)) == KeyScriptPlayer::Step::Wait) {
    }
    if (step == KeyScriptPlayer::Step::Spent) throw ProgramEnd{spentStatus};
}
