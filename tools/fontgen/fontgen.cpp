// Writes the C++ source of the game's three fonts, read from Debian's font files:
//   kx_fontgen <SDL2_gfxPrimitives_font.h> <font.jhf> <console-font.psf.gz> <output.cpp>
// The 8x16 font is arranged in code page 437 order through the console font's Unicode table;
// the few characters it lacks are drawn by us (own_glyphs.cpp).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/video/cp437.h"
#include "tools/fontgen/own_glyphs.h"
#include "tools/fontgen/sources.h"

namespace fontgen {
namespace {

struct Input {
    std::string path;
    const char* package;
};

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string Describe(int byte, char32_t character) {
    return "0x" + Hex(static_cast<unsigned>(byte), 2) + " (U+" + Hex(character, 4) + ")";
}

struct TextFont {
    std::array<uint8_t, 256 * 16> table{};
    std::vector<std::string> lacking;   // bytes whose character the font lacks: we drew them
    std::vector<std::string> standIns;  // bytes the font shows as another one: we drew them
};

TextFont ArrangeTextFont(const ConsoleFont& font, const std::string& path) {
    TextFont out;
    auto isCp437 = [](char32_t c) {
        return std::find(cp437::kUnicode.begin() + 1, cp437::kUnicode.end(), c) !=
               cp437::kUnicode.end();
    };
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t character = cp437::kUnicode[byte];
        const auto found = font.glyphOf.find(character);
        // A glyph drawn for another code page 437 character only stands in for this one (the
        // no-break space is meant to look like the space).
        const bool standIn = found != font.glyphOf.end() &&
                             font.drawnFor[found->second] != character &&
                             isCp437(font.drawnFor[found->second]) && character != U'\u00A0';
        Glyph16 glyph{};
        if (found != font.glyphOf.end() && !standIn) {
            glyph = font.glyphs[found->second];
        } else if (auto own = OwnGlyph(character)) {
            glyph = *own;
            (standIn ? out.standIns : out.lacking).push_back(Describe(byte, character));
        } else {
            throw FontError{path + " has no glyph of its own for code page 437 byte " +
                            Describe(byte, character) +
                            ", and none is drawn in tools/fontgen/own_glyphs.cpp"};
        }
        const bool blank =
            std::all_of(glyph.begin(), glyph.end(), [](uint8_t r) { return r == 0; });
        if (blank && character != U' ' && character != U'\u00A0') {
            throw FontError{path + ": the glyph for code page 437 byte " +
                            Describe(byte, character) + " is blank"};
        }
        std::copy(glyph.begin(), glyph.end(), out.table.begin() + byte * 16);
    }
    return out;
}

struct StrokeFont {
    std::vector<std::string> glyphs;    // initialisers of detail::StrokeGlyph
    std::vector<std::string> segments;  // initialisers of detail::StrokeSegment
    int capTop = 0, baseline = 0, lowest = 0;
};

StrokeFont ArrangeStrokeFont(const std::vector<HersheyGlyph>& font, const std::string& path) {
    constexpr size_t kCharacters = 126 - 32 + 1;
    if (font.size() < kCharacters) {
        throw FontError{path + " has " + std::to_string(font.size()) +
                        " glyphs, fewer than the 95 of ASCII 32..126"};
    }
    StrokeFont out;
    auto check = [&](int value) {
        if (value < -128 || value > 127) throw FontError{path + ": coordinate out of range"};
        return std::to_string(value);
    };
    for (size_t c = 0; c < kCharacters; ++c) {
        const HersheyGlyph& glyph = font[c];
        const size_t first = out.segments.size();
        for (const auto& stroke : glyph.strokes) {
            // A stroke of one point is a dot: a segment of no length.
            for (size_t i = 0; i < std::max<size_t>(stroke.size(), 2) - 1; ++i) {
                const auto& [x1, y1] = stroke[i];
                const auto& [x2, y2] = stroke[std::min(i + 1, stroke.size() - 1)];
                out.segments.push_back("{" + check(x1) + ", " + check(y1) + ", " + check(x2) +
                                       ", " + check(y2) + "}");
                out.lowest = std::max({out.lowest, y1, y2});
            }
        }
        out.glyphs.push_back("{" + check(glyph.left) + ", " + check(glyph.right) + ", " +
                             std::to_string(first) + ", " +
                             std::to_string(out.segments.size() - first) + "}");
    }
    // The capital H spans the capitals' height: its top and its baseline.
    const HersheyGlyph& h = font['H' - 32];
    out.capTop = 1000;
    out.baseline = -1000;
    for (const auto& stroke : h.strokes) {
        for (const auto& [x, y] : stroke) {
            out.capTop = std::min(out.capTop, y);
            out.baseline = std::max(out.baseline, y);
        }
    }
    if (out.baseline <= out.capTop) throw FontError{path + ": the glyph H has no height"};
    if (out.segments.size() > 65535) throw FontError{path + ": too many strokes"};
    return out;
}

void WriteBytes(std::ostream& out, const uint8_t* bytes, size_t count, size_t perLine) {
    for (size_t i = 0; i < count; ++i) {
        out << (i % perLine == 0 ? "    " : " ") << "0x" << Hex(bytes[i], 2) << ",";
        if (i % perLine == perLine - 1 || i + 1 == count) out << "\n";
    }
}

void WriteList(std::ostream& out, const std::vector<std::string>& items, size_t perLine) {
    for (size_t i = 0; i < items.size(); ++i) {
        out << (i % perLine == 0 ? "    " : " ") << items[i] << ",";
        if (i % perLine == perLine - 1 || i + 1 == items.size()) out << "\n";
    }
}

void WriteCommentList(std::ostream& out, const std::vector<std::string>& items) {
    for (size_t i = 0; i < items.size(); i += 4) {
        out << "//  ";
        for (size_t k = i; k < std::min(i + 4, items.size()); ++k) out << " " << items[k];
        out << "\n";
    }
}

int Run(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: kx_fontgen <SDL2_gfxPrimitives_font.h> <font.jhf> "
                     "<console-font.psf.gz> <output.cpp>\n";
        return 2;
    }
    const Input inputs[] = {{argv[1], "libsdl2-gfx-dev"},
                            {argv[2], "hershey-fonts-data"},
                            {argv[3], "console-setup-linux"}};
    for (const Input& input : inputs) {
        if (!std::filesystem::is_regular_file(input.path)) {
            throw FontError{input.path + " is missing: install the Debian package " +
                            input.package + " (apt-get install " + input.package + ")"};
        }
    }
    const auto bios = ReadGfxFont(inputs[0].path);
    const StrokeFont stroked = ArrangeStrokeFont(ReadHersheyFont(inputs[1].path), inputs[1].path);
    const TextFont text = ArrangeTextFont(ReadPsfFont(inputs[2].path), inputs[2].path);

    std::ostringstream out;
    out << "// Generated by tools/fontgen from Debian's font files; do not edit.\n"
        << "//   8x8 graphics font: " << inputs[0].path << " (" << inputs[0].package << ")\n"
        << "//   stroked font: " << inputs[1].path << " (" << inputs[1].package << ")\n"
        << "//   8x16 text font: " << inputs[2].path << " (" << inputs[2].package << ")\n"
        << "// Code page 437 bytes whose 8x16 glyph tools/fontgen/own_glyphs.cpp draws, as the\n"
        << "// console font lacks their character:\n";
    WriteCommentList(out, text.lacking);
    out << "// or shows it with the glyph of another code page 437 character:\n";
    WriteCommentList(out, text.standIns);
    out << "\n#include \"pc/fonts/fonts.h\"\n\nnamespace fonts::detail {\n\n"
        << "extern const std::array<uint8_t, 256 * 8> kBios8x8;\n"
        << "const std::array<uint8_t, 256 * 8> kBios8x8 = {\n";
    WriteBytes(out, bios.data(), bios.size(), 8);
    out << "};\n\nextern const std::array<uint8_t, 256 * 16> kVga8x16;\n"
        << "const std::array<uint8_t, 256 * 16> kVga8x16 = {\n";
    WriteBytes(out, text.table.data(), text.table.size(), 16);
    out << "};\n\nconst std::array<StrokeGlyph, 95> kStrokeGlyphs = {{\n";
    WriteList(out, stroked.glyphs, 4);
    out << "}};\n\nconst StrokeSegment kStrokeSegments[] = {\n";
    WriteList(out, stroked.segments, 4);
    out << "};\n\nconst StrokeMetrics kStrokeMetrics = {" << stroked.capTop << ", "
        << stroked.baseline << ", " << stroked.lowest << "};\n\n}  // namespace fonts::detail\n";

    // Written beside the output and renamed, so an interrupted run leaves no partial file.
    const std::string output = argv[4];
    const std::string partial = output + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) throw FontError{"cannot write " + partial};
    }
    std::filesystem::rename(partial, output);
    return 0;
}

}  // namespace
}  // namespace fontgen

int main(int argc, char** argv) {
    try {
        return fontgen::Run(argc, argv);
    } catch (const fontgen::FontError& error) {
        std::cerr << "kx_fontgen: " << error.message << "\n";
    } catch (const std::exception& error) {
        std::cerr << "kx_fontgen: " << error.what() << "\n";
    }
    return 1;
}
