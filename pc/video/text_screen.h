#pragma once
// The 80x25 colour text screen as video memory holds it: (character, attribute) cells and a
// cursor, with the teletype rules a DOS console writes by.

#include <array>
#include <cstdint>

struct TextCell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    friend bool operator==(TextCell, TextCell) = default;
};

class TextScreen {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    // Light grey on black: the colours of a DOS prompt.
    static constexpr uint8_t kDefaultAttr = 7;

    TextCell& At(int row, int column) { return cells_[row * kColumns + column]; }
    const TextCell& At(int row, int column) const { return cells_[row * kColumns + column]; }
    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }

    // Blank screen in `attr`, cursor top-left.
    void Clear(uint8_t attr);
    // One byte written at the cursor: CR, LF, BS and BEL act; every other byte shows its glyph.
    // Lines wrap at column 80 and the screen scrolls at the bottom.
    void Write(uint8_t byte, uint8_t attr);

    friend bool operator==(const TextScreen&, const TextScreen&) = default;

  private:
    void LineFeed(uint8_t attr);

    std::array<TextCell, kColumns * kRows> cells_{};
    int row_ = 0;
    int column_ = 0;
};
