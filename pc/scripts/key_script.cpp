#include "pc/scripts/key_script.h"

#include <map>
#include <optional>

#include "host/decimal_number.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The bytes of a token an error message shows: enough to recognise it on one line.
constexpr size_t kShownBytes = 40;

// A token as an error message shows it: printable ASCII as it is, every other byte as \xHH,
// in quotes, so that no control byte of the script reaches the terminal; a long one cut, with
// its length.
std::string Shown(std::string_view token) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : token.substr(0, kShownBytes)) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        }
    }
    shown = "'" + shown + (token.size() > kShownBytes ? "...'" : "'");
    if (token.size() > kShownBytes) shown += " (" + std::to_string(token.size()) + " bytes)";
    return shown;
}

BiosKey Key(uint8_t ch, uint8_t scan = 0) { return {ch, scan}; }

// The keys that have names.
const std::map<std::string_view, BiosKey>& NamedKeys() {
    static const std::map<std::string_view, BiosKey> kNames = [] {
        // clang-format off
        std::map<std::string_view, BiosKey> m = {
            {"enter", Key(13)},        {"esc", Key(27)},         {"space", Key(32)},
            {"bksp", Key(8)},          {"tab", Key(9)},          {"up", Key(0, 72)},
            {"down", Key(0, 80)},      {"left", Key(0, 75)},     {"right", Key(0, 77)},
        };
        // clang-format on
        static const char* const kFunctionKeys[] = {"f1", "f2", "f3", "f4", "f5",
                                                    "f6", "f7", "f8", "f9", "f10"};
        for (int i = 0; i < 10; ++i) m[kFunctionKeys[i]] = Key(0, static_cast<uint8_t>(59 + i));
        return m;
    }();
    return kNames;
}

// Counts what a parse adds, so that the script's lists are made at their size, once.
struct ScriptSize {
    size_t items = 0;
    size_t keys = 0;
    bool lastIsKeys = false;

    void AddKey(BiosKey) {
        if (!lastIsKeys) ++items;
        lastIsKeys = true;
        ++keys;
    }
    void AddBreak(uint32_t = 0) {
        ++items;
        lastIsKeys = false;
    }
    void AddWait(uint32_t looks) {
        if (looks == 0) return;
        ++items;
        lastIsKeys = false;
    }
};

// Reads the script into `script` (a KeyScript, or a ScriptSize to count).
template <class Script>
void ParseInto(std::string_view text, Script& script) {
    int line = 1;
    size_t i = 0;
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
            // Each byte is looked at once: the text ends at the closing quote, or fails at
            // the line's end.
            size_t k = i + 1;
            for (; k < text.size() && text[k] != '\'' && text[k] != '\n'; ++k)
                if (text[k] == '\0')
                    throw KeyScriptError(line, "a NUL byte in quoted text (keys are 1..255)");
            if (k == text.size() || text[k] == '\n')
                throw KeyScriptError(line, "unterminated quoted text");
            for (size_t b = i + 1; b < k; ++b) script.AddKey(Key(static_cast<uint8_t>(text[b])));
            i = k + 1;
            continue;
        }

        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '#') ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;

        if (expectWaitCount) {
            const auto count = ParseDecimal(token, 0, UINT32_MAX);
            if (!count)
                throw KeyScriptError(line, "wait needs a count of key checks, not " + Shown(token));
            script.AddWait(static_cast<uint32_t>(*count));
            expectWaitCount = false;
        } else if (token == "wait") {
            expectWaitCount = true;
        } else if (token == "break") {
            script.AddBreak();
        } else if (token.starts_with("break@")) {
            const auto check = ParseDecimal(token.substr(6), 1, UINT32_MAX);
            if (!check)
                throw KeyScriptError(line,
                                     "bad place of a break " + Shown(token) + " (break@1 and on)");
            script.AddBreak(*check);
        } else if (auto named = NamedKeys().find(token); named != NamedKeys().end()) {
            script.AddKey(named->second);
        } else if (token[0] == 'x') {
            const auto scan = ParseDecimal(token.substr(1), 1, 255);
            if (!scan) throw KeyScriptError(line, "bad scan code " + Shown(token) + " (x1..x255)");
            script.AddKey(Key(0, static_cast<uint8_t>(*scan)));
        } else if (const auto code = ParseDecimal(token, 1, 255)) {
            script.AddKey(Key(static_cast<uint8_t>(*code)));
        } else {
            throw KeyScriptError(line, "unknown key " + Shown(token));
        }
    }
    if (expectWaitCount) throw KeyScriptError(line, "wait needs a count of key checks");
}

}  // namespace

void KeyScript::AddKey(BiosKey key) {
    if (items.empty() || items.back().kind != ScriptItem::Kind::Keys)
        items.push_back({ScriptItem::Kind::Keys, 0});
    ++items.back().count;
    keys.push_back(key);
}

void KeyScript::AddBreak(uint32_t check) { items.push_back({ScriptItem::Kind::Break, check}); }

void KeyScript::AddWait(uint32_t looks) {
    if (looks > 0) items.push_back({ScriptItem::Kind::Wait, looks});
}

KeyScript ParseKeyScript(std::string_view text) {
    ScriptSize size;
    ParseInto(text, size);
    KeyScript script;
    script.items.reserve(size.items);
    script.keys.reserve(size.keys);
    ParseInto(text, script);
    return script;
}
