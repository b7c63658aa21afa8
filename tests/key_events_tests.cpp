// The key handling the window and the web page share: a batch of key events, then its delivery
// into the keyboard buffer.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pc/keyboard/key_events.h"
#include "tests/support/key_events.h"

namespace {

using Typing = KeyEvents::Typing;

using Event = std::variant<Press, Release, Text>;

// Feeds batches of key events to KeyEvents and checks what one delivery leaves in the keyboard and
// reports to its caller. A table gives the events, the typing mode and the expected outcome. The
// test replays the events through Press, Release and Text, calls Deliver, then drains the keyboard
// and compares the words in order. A second delivery must find nothing left over.
const Press kLetterA{HidUsage::KeyA, {}, U'a'};
const Press kBreakKey{HidUsage::Pause, kCtrl};
const Press kAltEnter{HidUsage::Enter, kAlt};
const Press kArrowUp{HidUsage::ArrowUp};

struct Case {
    const char* what;
    Typing typing;
    std::vector<Event> events;
    std::vector<BiosKey> words;  // in the buffer afterwards; a break leaves a zero word
    bool breakNoted;
    // Two toggles in one batch cancel out, so this is false after Alt+Enter twice although
    // something was delivered.
    bool toggleFullscreen;
    // Tells whether the batch held input that counts, even if no word reached the buffer: true for
    // typed keys a replay ignores, false for Caps Lock alone.
    bool anything;
};

TEST(KeyEvents, DeliversWhatABatchOfEventsGaveIntoTheKeyboard) {
    // A press and the text that follows it make one word: the letter's press and "a" give {'a',
    // 30}, the character with the key's scan code. The numpad case adds up decimal digits, 6 then
    // 5, into character 65 with scan code 0.
    const Case cases[] = {
        {"keys and the break in their order, and Alt+Enter back to the machine",
         Typing::ToProgram,
         {kLetterA, Text{"a"}, kBreakKey, kAltEnter, kArrowUp},
         {{'a', 30}, {0, 0}, {0, 72}},
         true,
         true,
         true},
        {"Alt+Enter twice in one batch comes back to where it was",
         Typing::ToProgram,
         {kAltEnter, kAltEnter},
         {},
         false,
         false,
         true},
        {"no events give nothing", Typing::ToProgram, {}, {}, false, false, false},
        {"a key that gives nothing",
         Typing::ToProgram,
         {Press{HidUsage::CapsLock}},
         {},
         false,
         false,
         false},
        {"delivering ends the batch: right Alt with a key and no text is an Alt key",
         Typing::ToProgram,
         {Press{HidUsage::KeyD, kAltGr, U'd'}},
         {{0, 32}},
         false,
         false,
         true},
        {"a code composed with Alt comes when Alt is let go",
         Typing::ToProgram,
         {Press{HidUsage::Numpad6, kAlt}, Press{HidUsage::Numpad5, kAlt},
          Release{HidUsage::AltLeft}},
         {{65, 0}},
         false,
         false,
         true},
        {"a replay ignores the typed keys, not the break or Alt+Enter",
         Typing::Ignored,
         {kLetterA, Text{"a"}, kBreakKey, kArrowUp, kAltEnter},
         {{0, 0}},
         true,
         true,
         true},
        {"a replay's typed keys still count as something",
         Typing::Ignored,
         {kLetterA, Text{"a"}},
         {},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new keyboard and a new KeyEvents for every case keep held keys and a pending break
        // from leaking into the next.
        Keyboard keyboard;
        KeyEvents keys(keyboard, c.typing);
        for (const Event& event : c.events) {
            if (const Press* press = std::get_if<Press>(&event))
                keys.Press({press->key, press->mods, press->layoutChar});
            else if (const Release* release = std::get_if<Release>(&event))
                keys.Release(release->key);
            else
                keys.Text(std::get<Text>(event).utf8);
        }
        // Has to come before the checks below: a press still waiting for its text is settled here,
        // as in the right Alt case, which becomes {0, 32}.
        const KeyEvents::Delivered delivered = keys.Deliver();
        EXPECT_EQ(delivered.anything, c.anything);
        EXPECT_EQ(delivered.toggleFullscreen, c.toggleFullscreen);
        // A break shows twice, as this pending state and as a zero word among the keys, so both
        // are checked.
        EXPECT_EQ(keyboard.BreakPending(), c.breakNoted);
        std::vector<BiosKey> words;
        while (std::optional<BiosKey> word = keyboard.Take()) words.push_back(*word);
        EXPECT_EQ(words, c.words);
        // What was delivered is gone: the next delivery gives nothing.
        EXPECT_FALSE(keys.Deliver().anything);
    }
}

}  // namespace
