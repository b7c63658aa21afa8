#include "pc/scripts/key_script_player.h"

void KeyScriptPlayer::NextItem() {
    ++next_;
    taken_ = 0;
}

void KeyScriptPlayer::Deliver(Keyboard& keyboard) {
    const ScriptItem& item = script_.items[next_];
    if (item.kind == ScriptItem::Kind::Break) {
        keyboard.NoteBreak();
        NextItem();
        return;
    }
    keyboard.Push(script_.keys[nextKey_++]);
    if (++taken_ == item.count) NextItem();
}

KeyScriptPlayer::Step KeyScriptPlayer::Idle(Keyboard& keyboard) {
    if (next_ == script_.items.size()) return Step::Spent;
    const ScriptItem& item = script_.items[next_];
    if (item.kind != ScriptItem::Kind::Wait) {
        Deliver(keyboard);
        return Step::Key;
    }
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
