#include "pc/keyboard/key_translator.h"

#include "pc/keyboard/bios_key_table.h"
#include "pc/video/cp437.h"

namespace {

std::optional<int> KeypadDigit(HidUsage key) {
    if (key == HidUsage::Numpad0) return 0;
    if (key >= HidUsage::Numpad1 && key <= HidUsage::Numpad9)
        return static_cast<int>(key) - static_cast<int>(HidUsage::Numpad1) + 1;
    return std::nullopt;
}

// The words a Ctrl or Alt combination takes: a key that is a letter in the user's layout gives
// that letter's words, as a keyboard driver for the layout would.
const KeyWords& CombinationWords(const KeyWords& words, char32_t layoutChar) {
    if (words.kind == KeyKind::Typing && layoutChar >= U'a' && layoutChar <= U'z') {
        HidUsage letterKey = HidUsageAfter(HidUsage::KeyA, static_cast<int>(layoutChar - U'a'));
        if (const KeyWords* letter = KeyWordsOf(letterKey)) return *letter;
    }
    return words;
}

bool IsAlt(HidUsage key) { return key == HidUsage::AltLeft || key == HidUsage::AltRight; }

}  // namespace

void KeyTranslator::Press(const KeyPress& press) {
    FlushAltGr();
    const KeyModifiers& mods = press.modifiers;
    const bool alt = mods.leftAlt || mods.rightAlt;

    if (IsAlt(press.key) || press.key == HidUsage::ControlLeft ||
        press.key == HidUsage::ControlRight || press.key == HidUsage::ShiftLeft ||
        press.key == HidUsage::ShiftRight)
        return;  // a shift key alone gives nothing and leaves the text of the last key alone

    textFate_ = TextFate::Dropped;
    textScan_.reset();

    if (press.key == HidUsage::Pause && mods.ctrl) {
        actions_.push_back({KeyAction::Kind::Break, {}});
        return;
    }
    if (alt && (press.key == HidUsage::Enter || press.key == HidUsage::NumpadEnter)) {
        actions_.push_back({KeyAction::Kind::ToggleFullscreen, {}});
        return;
    }
    if (alt) {
        if (auto digit = KeypadDigit(press.key)) {
            altCode_ = static_cast<uint8_t>((altCode_.value_or(0) * 10 + *digit) % 256);
            return;
        }
    }

    const KeyWords* words = KeyWordsOf(press.key);
    if (!words) {
        // A key the BIOS does not know may still type something in the user's layout.
        textFate_ = TextFate::Typed;
        textScan_ = 0;
        return;
    }

    if (alt) {
        std::optional<BiosKey> altWord = CombinationWords(*words, press.layoutChar).alt;
        if (!mods.leftAlt && words->kind == KeyKind::Typing) {
            altGr_ = AltGrKey{altWord, press.layoutChar};
            textFate_ = TextFate::Typed;
            textScan_ = words->Scan();
            return;
        }
        Emit(altWord);
        return;
    }
    if (mods.ctrl) {
        Emit(CombinationWords(*words, press.layoutChar).ctrl);
        return;
    }
    switch (words->kind) {
        case KeyKind::Control:
            Emit(words->With(mods.shift ? KeyShift::Shift : KeyShift::Normal));
            return;
        case KeyKind::Keypad:
            Emit(words->With(mods.shift != mods.numLock ? KeyShift::Shift : KeyShift::Normal));
            return;
        case KeyKind::Typing:
            textFate_ = TextFate::Typed;
            textScan_ = words->Scan();
            return;
    }
}

void KeyTranslator::Release(HidUsage key) {
    if (IsAlt(key) && altCode_) {
        Emit(BiosKey{*altCode_, 0});
        altCode_.reset();
    }
}

void KeyTranslator::Text(std::string_view utf8) {
    if (utf8.empty()) return;
    if (altGr_) {
        AltGrKey key = *altGr_;
        altGr_.reset();
        size_t pos = 0;
        char32_t first = cp437::NextUtf8Char(utf8, pos);
        char32_t capital = key.layoutChar >= U'a' && key.layoutChar <= U'z'
                               ? key.layoutChar - U'a' + U'A'
                               : key.layoutChar;
        if (first == key.layoutChar || first == capital) {
            // AltGr typed the key's own character: on this layout it is a plain Alt.
            textFate_ = TextFate::Dropped;
            Emit(key.altWord);
            return;
        }
    }
    if (textFate_ == TextFate::Dropped) return;
    // Text with no key of its own before it (an input method's) has no scan code.
    TypeText(utf8, textScan_.value_or(0));
    textScan_.reset();
}

void KeyTranslator::TypeText(std::string_view utf8, uint8_t scan) {
    for (size_t pos = 0; pos < utf8.size();) {
        // A character with no code page 437 byte cannot be typed on the PC: it is dropped.
        if (auto byte = cp437::FromUnicode(cp437::NextUtf8Char(utf8, pos)))
            Emit(BiosKey{*byte, scan});
    }
}

void KeyTranslator::FlushAltGr() {
    if (!altGr_) return;
    Emit(altGr_->altWord);
    altGr_.reset();
    textFate_ = TextFate::Dropped;
}

void KeyTranslator::EventsDrained() { FlushAltGr(); }

void KeyTranslator::Reset() {
    altGr_.reset();
    altCode_.reset();
    textFate_ = TextFate::Typed;
    textScan_.reset();
}

std::vector<KeyAction> KeyTranslator::TakeActions() {
    std::vector<KeyAction> taken;
    taken.swap(actions_);
    return taken;
}
