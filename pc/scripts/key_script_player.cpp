/*
 * Feeds the items of a script to a Keyboard one step at a time. Idle and Await act on the item at
 * next_, leaving keys and breaks to Deliver, while a break with a place stays the current item
 * until BreakLooked notes it. NextItem clears taken_ as it moves on, so each item starts its count
 * at 0.
 */
#include "pc/scripts/key_script_player.h"

void KeyScriptPlayer::NextItem() {
    ++next_;
    taken_ = 0;
}

void KeyScriptPlayer::Deliver(Keyboard& keyboard) {
    const ScriptItem& item = script_.items[next_];
    if (item.kind == ScriptItem::Kind::Break && item.count == 0) {
        keyboard.NoteBreak();
        NextItem();
        return;
    }
    if (item.kind == ScriptItem::Kind::Break) {
        // The break key came before this look, which finds its word; DOS acts on it at its
        // place.
        keyboard.Push(Keyboard::kBreakWord);
        wordGiven_ = true;
        return;
    }
    keyboard.Push(script_.keys[nextKey_++]);
    wordGiven_ = false;
    if (++taken_ == item.count) NextItem();
}

KeyScriptPlayer::Step KeyScriptPlayer::Idle(Keyboard& keyboard) {
    if (next_ == script_.items.size()) return Step::Spent;
    const ScriptItem& item = script_.items[next_];
    if (item.kind != ScriptItem::Kind::Wait) {
        Deliver(keyboard);
        return Step::Key;
    }
    // For wait 2, the first look leaves taken_ at 1 and the second moves on to the next item.
    if (++taken_ >= item.count) NextItem();
    return Step::Wait;
}

KeyScriptPlayer::Step KeyScriptPlayer::Await(Keyboard& keyboard) {
    if (next_ == script_.items.size()) return Step::Spent;
    if (script_.items[next_].kind != ScriptItem::Kind::Wait) {
        Deliver(keyboard);
        return Step::Key;
    }
    NextItem();
    return Step::Wait;
}

void KeyScriptPlayer::BreakLooked(Keyboard& keyboard, uint32_t check) {
    if (next_ == script_.items.size()) return;
    const ScriptItem& item = script_.items[next_];
    if (item.kind != ScriptItem::Kind::Break || item.count == 0 || check < item.count) return;
    // A key still in the buffer holds the break back, but the break's own word does not.
    if (keyboard.HasKey() && !wordGiven_) return;
    keyboard.NoteBreak();
    wordGiven_ = false;
    NextItem();
}
