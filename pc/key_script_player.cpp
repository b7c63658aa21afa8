/*
 * Plays the parsed items in order, one step a call: Idle() counts a wait down look by look, while
 * Await() skips what is left of it.
 */
#include "pc/key_script_player.h"

// The caller has checked that an item is left and that it is not a wait.
void KeyScriptPlayer::Deliver(Keyboard& keyboard) {
    const ScriptItem& item = items_[next_++];
    if (item.kind == ScriptItem::Kind::Break)
        keyboard.NoteBreak();
    else
        keyboard.Push(item.key);
}

KeyScriptPlayer::Step KeyScriptPlayer::Idle(Keyboard& keyboard) {
    if (next_ == items_.size()) return Step::Spent;
    const ScriptItem& item = items_[next_];
    if (item.kind != ScriptItem::Kind::Wait) {
        Deliver(keyboard);
        return Step::Key;
    }
    // 0 means the wait has not begun. A wait of 3 returns Step::Wait three times, and the third
    // call moves on.
    if (waitsLeft_ == 0) waitsLeft_ = item.waits;
    if (waitsLeft_ <= 1) {
        waitsLeft_ = 0;
        ++next_;
    } else {
        --waitsLeft_;
    }
    return Step::Wait;
}

KeyScriptPlayer::Step KeyScriptPlayer::Await(Keyboard& keyboard) {
    if (next_ == items_.size()) return Step::Spent;
    if (items_[next_].kind != ScriptItem::Kind::Wait) {
        Deliver(keyboard);
        return Step::Key;
    }
    waitsLeft_ = 0;
    ++next_;
    return Step::Wait;
}
