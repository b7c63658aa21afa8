#include "tools/fontgen/own_glyphs.h"

#include <string_view>

namespace fontgen {
namespace {

// Pictures of our own glyphs: 16 rows of 8 pixels, '#' set and '.' clear.
struct Picture {
    char32_t character;
    std::string_view rows;
};

// clang-format off
constexpr Picture kPictures[] = {
    {U'☺', "........"
           "........"
           "..####.."
           ".#....#."
           "#.#..#.#"
           "#......#"
           "#......#"
           "#.#..#.#"
           "#..##..#"
           "#......#"
           ".#....#."
           "..####.."
           "........"
           "........"
           "........"
           "........"},
    {U'☻', "........"
           "........"
           "..####.."
           ".######."
           "##.##.##"
           "########"
           "########"
           "##.##.##"
           "###..###"
           "########"
           ".######."
           "..####.."
           "........"
           "........"
           "........"
           "........"},
    {U'♥', "........"
           "........"
           "........"
           "........"
           ".##.##.."
           "#######."
           "#######."
           "#######."
           ".#####.."
           "..###..."
           "...#...."
           "........"
           "........"
           "........"
           "........"
           "........"},
    {U'♣', "........"
           "........"
           "........"
           "...##..."
           "..####.."
           "..####.."
           "##.##.##"
           "########"
           "########"
           "##.##.##"
           "...##..."
           "..####.."
           "........"
           "........"
           "........"
           "........"},
    {U'♠', "........"
           "........"
           "........"
           "...##..."
           "..####.."
           ".######."
           "########"
           "########"
           "########"
           ".#.##.#."
           "...##..."
           "..####.."
           "........"
           "........"
           "........"
           "........"},
    {U'◘', "########"
           "########"
           "########"
           "########"
           "########"
           "########"
           "###..###"
           "##....##"
           "##....##"
           "###..###"
           "########"
           "########"
           "########"
           "########"
           "########"
           "########"},
    {U'○', "........"
           "........"
           "........"
           "........"
           "........"
           "..####.."
           ".##..##."
           ".#....#."
           ".#....#."
           ".##..##."
           "..####.."
           "........"
           "........"
           "........"
           "........"
           "........"},
    {U'◙', "########"
           "########"
           "########"
           "########"
           "########"
           "##....##"
           "#..##..#"
           "#.####.#"
           "#.####.#"
           "#..##..#"
           "##....##"
           "########"
           "########"
           "########"
           "########"
           "########"},
    {U'♂', "........"
           "........"
           "...#####"
           "......##"
           ".....#.#"
           "..####.#"
           ".##..##."
           "##....##"
           "##....##"
           "##....##"
           ".##..##."
           "..####.."
           "........"
           "........"
           "........"
           "........"},
    {U'♀', "........"
           "........"
           "..####.."
           ".##..##."
           "##....##"
           "##....##"
           "##....##"
           ".##..##."
           "..####.."
           "...##..."
           ".######."
           "...##..."
           "...##..."
           "........"
           "........"
           "........"},
    {U'♪', "........"
           "........"
           "...##..."
           "...###.."
           "...####."
           "...##.##"
           "...##..#"
           "...##..."
           "...##..."
           "...##..."
           ".####..."
           "#####..."
           ".###...."
           "........"
           "........"
           "........"},
    {U'♫', "........"
           "........"
           "..######"
           "..######"
           "..##..##"
           "..##..##"
           "..##..##"
           "..##..##"
           "..##..##"
           "..##.###"
           "####.###"
           "####..#."
           ".##....."
           "........"
           "........"
           "........"},
    {U'☼', "........"
           "........"
           "........"
           "...##..."
           ".#.##.#."
           "..####.."
           "###..###"
           "###..###"
           "..####.."
           ".#.##.#."
           "...##..."
           "........"
           "........"
           "........"
           "........"
           "........"},
    {U'↕', "........"
           "........"
           "...##..."
           "..####.."
           ".######."
           "...##..."
           "...##..."
           "...##..."
           "...##..."
           ".######."
           "..####.."
           "...##..."
           "........"
           "........"
           "........"
           "........"},
    {U'▬', "........"
           "........"
           "........"
           "........"
           "........"
           "........"
           "........"
           "........"
           "#######."
           "#######."
           "#######."
           "#######."
           "........"
           "........"
           "........"
           "........"},
    {U'↨', "........"
           "........"
           "...##..."
           "..####.."
           ".######."
           "...##..."
           "...##..."
           "...##..."
           ".######."
           "..####.."
           "...##..."
           "........"
           ".######."
           "........"
           "........"
           "........"},
    {U'∟', "........"
           "........"
           "........"
           "........"
           "........"
           "........"
           "##......"
           "##......"
           "##......"
           "#######."
           "........"
           "........"
           "........"
           "........"
           "........"
           "........"},
    {U'↔', "........"
           "........"
           "........"
           "........"
           "........"
           "..#..#.."
           ".##..##."
           "########"
           ".##..##."
           "..#..#.."
           "........"
           "........"
           "........"
           "........"
           "........"
           "........"},
    {U'⌂', "........"
           "........"
           "........"
           "........"
           "...##..."
           "..####.."
           ".##..##."
           "##....##"
           "##....##"
           "##....##"
           "##....##"
           "########"
           "........"
           "........"
           "........"
           "........"},
};
// clang-format on

std::optional<Glyph16> FromPicture(char32_t character) {
    for (const Picture& picture : kPictures) {
        if (picture.character != character) continue;
        static_assert(sizeof(Glyph16) == 16);
        Glyph16 glyph{};
        for (size_t row = 0; row < 16; ++row) {
            for (size_t column = 0; column < 8; ++column) {
                if (picture.rows[row * 8 + column] == '#') glyph[row] |= 0x80 >> column;
            }
        }
        return glyph;
    }
    return std::nullopt;
}

// Triangles: pointing up or down, 2 pixels wider every 2 rows over rows 4..11; pointing right
// or left, one pixel longer each row towards row 7, over rows 2..12.
std::optional<Glyph16> Triangle(char32_t character) {
    Glyph16 glyph{};
    switch (character) {
        case U'▲':
        case U'▼':
            for (int step = 0; step < 8; ++step) {
                const int half = step / 2 + 1;
                const auto rowBits =
                    static_cast<uint8_t>((0xFF >> (4 - half)) & (0xFF << (4 - half)));
                glyph[character == U'▲' ? 4 + step : 11 - step] = rowBits;
            }
            return glyph;
        case U'►':
        case U'◄':
            for (int row = 2; row <= 12; ++row) {
                const int length = 7 - (row > 7 ? row - 7 : 7 - row);
                const auto leftAligned = static_cast<uint8_t>(0xFF << (8 - length));
                glyph[row] = character == U'►' ? leftAligned
                                               : static_cast<uint8_t>(leftAligned >> (7 - length));
            }
            return glyph;
        default:
            return std::nullopt;
    }
}

// Shades and half blocks.
std::optional<Glyph16> Block(char32_t character) {
    auto filled = [](auto rowBits) {
        Glyph16 glyph{};
        for (int row = 0; row < 16; ++row) glyph[row] = static_cast<uint8_t>(rowBits(row));
        return glyph;
    };
    switch (character) {
        case U'▓':  // the console font's light shade with set and clear pixels swapped
            return filled([](int row) { return row % 2 == 0 ? 0xEE : 0xBB; });
        case U'▀':
            return filled([](int row) { return row < 8 ? 0xFF : 0x00; });
        case U'▄':
            return filled([](int row) { return row < 8 ? 0x00 : 0xFF; });
        case U'▌':
            return filled([](int) { return 0xF0; });
        case U'▐':
            return filled([](int) { return 0x0F; });
        default:
            return std::nullopt;
    }
}

// Box drawing. Each character joins up to four arms (up, down, left, right) of no, single or
// double lines, the two vertical arms of one weight and the two horizontal arms of one weight.
// A single vertical line is columns 3-4, a double one columns 1-2 and 5-6; a single horizontal
// line is row 7, a double one rows 5 and 9 (the single lines match the console font's own).
struct Arms {
    char32_t character;
    int up, down, left, right;  // 0 none, 1 single, 2 double
};

// clang-format off
constexpr Arms kBoxCharacters[] = {
    {U'│', 1, 1, 0, 0}, {U'┤', 1, 1, 1, 0}, {U'╡', 1, 1, 2, 0}, {U'╢', 2, 2, 1, 0},
    {U'╖', 0, 2, 1, 0}, {U'╕', 0, 1, 2, 0}, {U'╣', 2, 2, 2, 0}, {U'║', 2, 2, 0, 0},
    {U'╗', 0, 2, 2, 0}, {U'╝', 2, 0, 2, 0}, {U'╜', 2, 0, 1, 0}, {U'╛', 1, 0, 2, 0},
    {U'┐', 0, 1, 1, 0}, {U'└', 1, 0, 0, 1}, {U'┴', 1, 0, 1, 1}, {U'┬', 0, 1, 1, 1},
    {U'├', 1, 1, 0, 1}, {U'─', 0, 0, 1, 1}, {U'┼', 1, 1, 1, 1}, {U'╞', 1, 1, 0, 2},
    {U'╟', 2, 2, 0, 1}, {U'╚', 2, 0, 0, 2}, {U'╔', 0, 2, 0, 2}, {U'╩', 2, 0, 2, 2},
    {U'╦', 0, 2, 2, 2}, {U'╠', 2, 2, 0, 2}, {U'═', 0, 0, 2, 2}, {U'╬', 2, 2, 2, 2},
    {U'╧', 1, 0, 2, 2}, {U'╨', 2, 0, 1, 1}, {U'╤', 0, 1, 2, 2}, {U'╥', 0, 2, 1, 1},
    {U'╙', 2, 0, 0, 1}, {U'╘', 1, 0, 0, 2}, {U'╒', 0, 1, 0, 2}, {U'╓', 0, 2, 0, 1},
    {U'╫', 2, 2, 1, 1}, {U'╪', 1, 1, 2, 2}, {U'┘', 1, 0, 1, 0}, {U'┌', 0, 1, 0, 1},
};
// clang-format on

struct Span {
    int low, high;  // inclusive
};

// The lines of one weight across an axis: columns for vertical lines, rows for horizontal ones.
int LineCount(int weight) { return weight == 2 ? 2 : weight == 1 ? 1 : 0; }
Span VerticalLine(int weight, int index) {
    return weight == 1 ? Span{3, 4} : index == 0 ? Span{1, 2} : Span{5, 6};
}
Span HorizontalLine(int weight, int index) {
    return weight == 1 ? Span{7, 7} : index == 0 ? Span{5, 5} : Span{9, 9};
}

// One arm, seen along its own axis: its lines run from the cell's edge (position `edge`,
// moving by `direction`) towards the far edge.
struct ArmView {
    int weight;
    bool opposite;              // the arm on the other end of the same axis
    bool side[2];               // the crossing arms on the side of line 0 and of line 1
    int crossWeight;            // weight of the crossing arms
    std::array<Span, 2> cross;  // the crossing lines, ordered by position
    int edge;                   // where the arm's lines start, along the axis
    int farEdge;                // the cell's other edge on that axis
    int direction;              // +1 or -1: from `edge` towards `farEdge`
};

// How far along its axis line `index` of an arm runs: the position of its last pixel.
int LineEnd(const ArmView& arm, int index) {
    const int crossings = LineCount(arm.crossWeight);
    const bool anyCross = arm.side[0] || arm.side[1];
    if (crossings == 0 || !anyCross) {
        return arm.opposite ? arm.farEdge : (arm.edge + arm.farEdge) / 2;
    }
    // The crossing lines, nearest to this arm's edge first; "through" a line is to its far side.
    const Span& first = arm.cross[0];
    const Span& last = arm.cross[crossings - 1];
    const Span& nearest = arm.direction > 0 ? first : last;
    const Span& farthest = arm.direction > 0 ? last : first;
    auto through = [&](const Span& s) { return arm.direction > 0 ? s.high : s.low; };
    if (arm.weight == 2 && arm.crossWeight == 2) {
        // Double meets double: a line turns into the crossing arm on its own side, or else
        // runs on across or turns at the far crossing line.
        if (arm.side[index]) return through(nearest);
        return arm.opposite ? arm.farEdge : through(farthest);
    }
    if (arm.opposite) return arm.farEdge;
    if (arm.weight == 2) return through(nearest);  // double lines end on a single crossing line
    // A single line stops at the nearer of double crossing lines that run on past it both
    // ways, and reaches the farther one where they end at it.
    return arm.side[0] && arm.side[1] ? through(nearest) : through(farthest);
}

std::optional<Glyph16> Box(char32_t character) {
    const Arms* found = nullptr;
    for (const Arms& arms : kBoxCharacters) {
        if (arms.character == character) found = &arms;
    }
    if (found == nullptr) return std::nullopt;
    const Arms& a = *found;
    const int vertical = a.up != 0 ? a.up : a.down;
    const int horizontal = a.left != 0 ? a.left : a.right;
    Glyph16 glyph{};
    auto set = [&](int row, int column) { glyph[row] |= static_cast<uint8_t>(0x80 >> column); };
    const std::array<Span, 2> rows = {HorizontalLine(horizontal, 0), HorizontalLine(horizontal, 1)};
    const std::array<Span, 2> columns = {VerticalLine(vertical, 0), VerticalLine(vertical, 1)};
    // Vertical arms: lines over columns, running along rows.
    for (const bool up : {true, false}) {
        const int weight = up ? a.up : a.down;
        if (weight == 0) continue;
        const ArmView arm{.weight = weight,
                          .opposite = (up ? a.down : a.up) != 0,
                          .side = {a.left != 0, a.right != 0},
                          .crossWeight = horizontal,
                          .cross = rows,
                          .edge = up ? 0 : 15,
                          .farEdge = up ? 15 : 0,
                          .direction = up ? 1 : -1};
        for (int i = 0; i < LineCount(weight); ++i) {
            const Span span = VerticalLine(weight, i);
            const int end = LineEnd(arm, i);
            for (int row = arm.edge; row != end + arm.direction; row += arm.direction) {
                for (int column = span.low; column <= span.high; ++column) set(row, column);
            }
        }
    }
    // Horizontal arms: lines over rows, running along columns.
    for (const bool left : {true, false}) {
        const int weight = left ? a.left : a.right;
        if (weight == 0) continue;
        const ArmView arm{.weight = weight,
                          .opposite = (left ? a.right : a.left) != 0,
                          .side = {a.up != 0, a.down != 0},
                          .crossWeight = vertical,
                          .cross = columns,
                          .edge = left ? 0 : 7,
                          .farEdge = left ? 7 : 0,
                          .direction = left ? 1 : -1};
        for (int i = 0; i < LineCount(weight); ++i) {
            const Span span = HorizontalLine(weight, i);
            const int end = LineEnd(arm, i);
            for (int column = arm.edge; column != end + arm.direction; column += arm.direction) {
                for (int row = span.low; row <= span.high; ++row) set(row, column);
            }
        }
    }
    return glyph;
}

}  // namespace

std::optional<Glyph16> OwnGlyph(char32_t character) {
    if (auto glyph = FromPicture(character)) return glyph;
    if (auto glyph = Triangle(character)) return glyph;
    if (auto glyph = Block(character)) return glyph;
    return Box(character);
}

}  // namespace fontgen
