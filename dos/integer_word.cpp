/*
 * Reads sign, optional hex mark and digits from the front, refusing a word with no digits or with
 * any stray character.
 */
#include "dos/integer_word.h"

std::optional<int16_t> ParseIntegerWord(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    bool hex = !word.empty() && word[0] == '$';
    if (hex) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;

    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    for (char c : word) {
        uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        // Checked after each digit, so the 64-bit value cannot overflow however long the word is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    // Negation wraps in unsigned arithmetic: "-1" becomes 0xFFFFFFFF, whose low half is -1 again.
    if (negative) bits = 0u - bits;
    return static_cast<int16_t>(static_cast<uint16_t>(bits));
}
