/*
 * Moves a cursor over the cell grid byte by byte, always leaving it on a valid cell for the next
 * write.
 */
#include "pc/video/text_screen.h"

#include <algorithm>

void TextScreen::Clear(uint8_t attr) {
    cells_.fill(TextCell{' ', attr});
    row_ = 0;
    column_ = 0;
}

void TextScreen::LineFeed(uint8_t attr) {
    if (row_ < kRows - 1) {
        ++row_;
        return;
    }
    // The destination lies before the source, so this overlapping forward copy is well defined.
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), TextCell{' ', attr});
}

void TextScreen::Write(uint8_t byte, uint8_t attr) {
    switch (byte) {
        case 7:  // bell: no picture to change
            return;
        case 8:
            if (column_ > 0) --column_;
            return;
        case 10:
            LineFeed(attr);
            return;
        case 13:
            column_ = 0;
            return;
        default:
            At(row_, column_) = TextCell{byte, attr};
            // Wraps once column 79 is filled, so CR LF after 80 characters leaves an empty row.
            if (++column_ == kColumns) {
                column_ = 0;
                LineFeed(attr);
            }
    }
}
