/*
 * Parses a key script into a flat list of keys, breaks and waits, throwing KeyScriptError with the
 * line number at the first thing it cannot read. One loop skips blanks and comments, expands
 * quoted text into one key per byte, and otherwise cuts a token and tries it as a wait, a name, an
 * x scan code and a character code, in that order. The word wait only sets a flag, and the next
 * token must then be its count.
 */
#include "pc/key_script.h"

#include <charconv>
#include <map>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The whole of `digits` must be a decimal number up to `max`: a sign, trailing letters, an empty
// string or a value too big for 32 bits gives none. With max 255, "255" passes while "256" and
// "12a" do not.
std::optional<uint32_t> Number(std::string_view digits, uint32_t max) {
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > max)
        return std::nullopt;
    return value;
}

// A token as an error message shows it: printable ASCII as it is, every other byte as \xHH,
// so that no control byte of the script reaches the terminal.
std::string Shown(std::string_view token) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : token) {
        const auto byte = static_cast<uint8_t>(c);
        // The backslash is escaped as well, so a \x in the message always stands for an escaped
        // byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        }
    }
    return shown;
}

ScriptItem Key(uint8_t ch, uint8_t scan = 0) { return {ScriptItem::Kind::Key, {ch, scan}, 0}; }

const std::map<std::string_view, ScriptItem>& NamedKeys() {
    // Built once, on first use. The views used as map keys point at string literals, so they stay
    // valid.
    static const std::map<std::string_view, ScriptItem> kNames = [] {
        // clang-format off
        std::map<std::string_view, ScriptItem> m = {
            {"enter", Key(13)},        {"esc", Key(27)},         {"space", Key(32)},
            {"bksp", Key(8)},          {"tab", Key(9)},          {"up", Key(0, 72)},
            {"down", Key(0, 80)},      {"left", Key(0, 75)},     {"right", Key(0, 77)},
            {"break", {ScriptItem::Kind::Break, {}, 0}},
        };
        // clang-format on
        static const char* const kFunctionKeys[] = {"f1", "f2", "f3", "f4", "f5",
                                                    "f6", "f7", "f8", "f9", "f10"};
        // f1 to f10 are scan codes 59 to 68, so f1 and x59 give the same item.
        for (int i = 0; i < 10; ++i) m[kFunctionKeys[i]] = Key(0, static_cast<uint8_t>(59 + i));
        return m;
    }();
    return kNames;
}

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view text) {
    std::vector<ScriptItem> items;
    int line = 1;
    size_t i = 0;
    // Stays set across blanks, line ends and comments, so the count may stand on a later line than
    // its wait.
    bool expectWaitCount = false;

    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') ++line;
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '\'') {
            if (expectWaitCount) throw KeyScriptError(line, "wait needs a count of key checks");
            size_t close = text.find('\'', i + 1);
            size_t newline = text.find('\n', i + 1);
            // With no further line end `newline` is npos, the largest value, so the comparison
            // still holds. Quoted text cannot span lines, which keeps the line count right
            // although only the top of the loop counts.
            if (close == std::string_view::npos || close > newline)
                throw KeyScriptError(line, "unterminated quoted text");
            for (size_t k = i + 1; k < close; ++k) {
                if (text[k] == '\0')
                    throw KeyScriptError(line, "a NUL byte in quoted text (keys are 1..255)");
                items.push_back(Key(static_cast<uint8_t>(text[k])));
            }
            i = close + 1;
            continue;
        }

        // The token has at least one character, since blanks and # were dealt with above; token[0]
        // below relies on that.
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '#') ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;

        if (expectWaitCount) {
            auto count = Number(token, UINT32_MAX);
            if (!count)
                throw KeyScriptError(
                    line, "wait needs a count of key checks, not '" + Shown(token) + "'");
            // A wait of 0 is dropped, because KeyScriptPlayer would still spend one step on it.
            if (*count > 0) items.push_back({ScriptItem::Kind::Wait, {}, *count});
            expectWaitCount = false;
        } else if (token == "wait") {
            expectWaitCount = true;
        } else if (auto named = NamedKeys().find(token); named != NamedKeys().end()) {
            items.push_back(named->second);
        } else if (token[0] == 'x') {
            auto scan = Number(token.substr(1), 255);
            if (!scan || *scan == 0)
                throw KeyScriptError(line, "bad scan code '" + Shown(token) + "' (x1..x255)");
            items.push_back(Key(0, static_cast<uint8_t>(*scan)));
        } else if (auto code = Number(token, 255); code && *code > 0) {
            // A bare number is a character code, not a digit key: 5 gives character 5, while '5'
            // in quotes gives 53.
            items.push_back(Key(static_cast<uint8_t>(*code)));
        } else {
            throw KeyScriptError(line, "unknown key '" + Shown(token) + "'");
        }
    }
    if (expectWaitCount) throw KeyScriptError(line, "wait needs a count of key checks");
    return items;
}
