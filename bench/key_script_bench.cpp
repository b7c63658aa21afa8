// What reading a key script costs: the time to parse scripts of one long line, and the memory
// the parsed script and the parse take at most, for a file, as the entries read it, at the
// largest size they take. The player is given the parsed script itself, so it adds nothing.

#include <chrono>
#include <cstdio>
#include <string>

#include "pc/scripts/key_script.h"
#include "pc/scripts/key_script_file.h"
#include "pc/scripts/key_script_player.h"
#include "tests/support/heap_count.h"

namespace {

std::string Repeated(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
}

void Measure(const char* what, std::string text) {
    const double fileMiB = static_cast<double>(text.size()) / (1 << 20);
    heap_count::ResetPeak();
    const int64_t before = heap_count::LiveBytes();
    const auto start = std::chrono::steady_clock::now();
    KeyScript script = ParseKeyScript(text);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const int64_t held = heap_count::LiveBytes() - before;
    KeyScriptPlayer player(std::move(script));
    const int64_t withPlayer = heap_count::LiveBytes() - before;
    const int64_t peak = heap_count::PeakBytes() - before + static_cast<int64_t>(text.size());
    std::printf("| %s | %.1f MiB | %.0f ms | %.2f | %.2f | %.2f |\n", what, fileMiB, took.count(),
                static_cast<double>(held) / static_cast<double>(text.size()),
                static_cast<double>(withPlayer) / static_cast<double>(text.size()),
                static_cast<double>(peak) / static_cast<double>(text.size()));
}

}  // namespace

int main() {
    std::printf(
        "| script | file | parse | parsed script / file | with the player / file | peak, "
        "file included / file |\n|---|---|---|---|---|---|\n");
    Measure("one line: 'abc' wait 3 x72 ...", Repeated("'abc' wait 3 x72 ", 5'000'000));
    Measure("one line of one-byte quoted keys 'a' 'b' ...", Repeated("'a' ", 5'000'000));
    Measure("one quoted token", "'" + std::string(kMaxKeyScriptBytes - 2, 'k') + "'");
    Measure("one line of 1 1 1 ...", Repeated("1 ", kMaxKeyScriptBytes));
    Measure("a recording's lines: wait 123 'a'", Repeated("wait 123 'a'\n", kMaxKeyScriptBytes));
}
