/*
 * Turns a text screen into UTF-8 lines: ScreenRecord writes a heading, then adds what ScreenRow
 * returns for each row.
 */
#include "machines/headless/screen_record.h"

#include "pc/video/cp437.h"

std::string ScreenRow(const TextScreen& screen, int row) {
    std::string out;
    int last = TextScreen::kColumns - 1;
    // Judged after mapping to Unicode, so any code that maps to a space is trimmed; an all-blank
    // row leaves last at -1 and gives an empty string.
    auto blank = [&](int column) {
        char32_t c = cp437::kUnicode[screen.At(row, column).ch];
        return c == U' ';
    };
    while (last >= 0 && blank(last)) --last;
    for (int column = 0; column <= last; ++column)
        cp437::AppendUtf8(out, cp437::kUnicode[screen.At(row, column).ch]);
    return out;
}

std::string ScreenRecord(int number, std::string_view what, const TextScreen& screen) {
    std::string out = "=== screen " + std::to_string(number) + ": " + std::string(what) +
                      ", cursor " + std::to_string(screen.CursorRow() + 1) + "," +
                      std::to_string(screen.CursorColumn() + 1) + " ===\n";
    for (int row = 0; row < TextScreen::kRows; ++row) out += ScreenRow(screen, row) + "\n";
    return out;
}
