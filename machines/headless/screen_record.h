#pragma once
// A text screen written as a record of text: a heading, then its 25 rows in UTF-8 with the
// trailing blanks removed.

#include <string>
#include <string_view>

#include "pc/video/text_screen.h"

// "=== screen N: <what>, cursor R,C ===" and the 25 rows, each ended by "\n".
std::string ScreenRecord(int number, std::string_view what, const TextScreen& screen);
// One row of the screen as UTF-8, trailing blanks removed.
std::string ScreenRow(const TextScreen& screen, int row);
