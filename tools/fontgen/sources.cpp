/*
 * Turns a C array in a header, Hershey stroke records and a console font in PSF form into plain
 * in-memory tables. Each reader goes through its file once from front to back, and throws
 * FontError with the path when the structure or a length does not fit, so the caller gets a filled
 * result or none. The PSF reader first unpacks the whole file and then works on the bytes by
 * offset. The readers share no state and can be called in any order.
 */
#include "tools/fontgen/sources.h"

#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fontgen {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FontError{"cannot open " + path};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces C and C++ comments by spaces, so that the bit pictures in the header's comments
// are not taken for numbers.
std::string WithoutComments(const std::string& source) {
    // A block comment leaves one space, so numbers on either side of it stay apart. A line comment
    // stops before its newline, which the next turn copies. A comment that never closes takes the
    // rest of the text with it.
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            out += ' ';
        } else if (source.compare(i, 2, "//") == 0) {
            const size_t end = source.find('\n', i);
            i = end == std::string::npos ? source.size() : end;
        } else {
            out += source[i++];
        }
    }
    return out;
}

}  // namespace

std::array<uint8_t, 256 * 8> ReadGfxFont(const std::string& path) {
    const std::string code = WithoutComments(ReadText(path));
    const size_t name = code.find("gfxPrimitivesFontdata");
    // A failed search passes npos down the chain, so the single test on close covers a missing
    // name, a missing opening brace and a missing closing one.
    const size_t open = name == std::string::npos ? name : code.find('{', name);
    const size_t close = open == std::string::npos ? open : code.find('}', open);
    if (close == std::string::npos) {
        throw FontError{path + ": no initialised array gfxPrimitivesFontdata"};
    }
    std::array<uint8_t, 256 * 8> font{};
    size_t count = 0;
    for (size_t i = open + 1; i < close;) {
        const unsigned char c = static_cast<unsigned char>(code[i]);
        if (std::isspace(c) || c == ',') {
            ++i;
            continue;
        }
        char* end = nullptr;
        // Base 0 follows the C prefixes: 0x7e gives 126 with length 4, and 010 gives 8.
        const long value = std::strtol(code.c_str() + i, &end, 0);
        const size_t length = static_cast<size_t>(end - (code.c_str() + i));
        // Length 0 means that no number starts here; without this test i would stand still and the
        // loop would never end.
        if (length == 0 || value < 0 || value > 255) {
            throw FontError{path + ": gfxPrimitivesFontdata holds something other than bytes"};
        }
        // Tested before the store, so a 2049th value throws instead of being written past the
        // array.
        if (count == font.size()) {
            throw FontError{path + ": gfxPrimitivesFontdata has more than 256 x 8 bytes"};
        }
        font[count++] = static_cast<uint8_t>(value);
        i += length;
    }
    // The array starts out as zeros, so a short list would otherwise pass as a font with blank
    // glyphs at its end.
    if (count != font.size()) {
        throw FontError{path + ": gfxPrimitivesFontdata has " + std::to_string(count) +
                        " bytes, not 256 x 8"};
    }
    return font;
}

std::vector<HersheyGlyph> ReadHersheyFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FontError{"cannot open " + path};
    std::vector<HersheyGlyph> glyphs;
    std::string line;
    auto nextLine = [&]() -> bool {
        if (!std::getline(in, line)) return false;
        // A carriage return left in place would count as coordinate data and shift every pair
        // after a line break.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    while (nextLine()) {
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        const std::string where = path + ", glyph record " + std::to_string(glyphs.size() + 1);
        // Columns 1-5: glyph number; 6-8: number of coordinate pairs, the extents included.
        if (line.size() < 10) throw FontError{where + ": record too short"};
        // Text that is not a number gives 0 here, which the next test refuses.
        const int pairs = std::atoi(line.substr(5, 3).c_str());
        if (pairs < 1) throw FontError{where + ": bad vertex count"};
        std::string data = line.substr(8);
        // A long record goes on over the following lines.
        while (data.size() < static_cast<size_t>(pairs) * 2) {
            if (!nextLine()) throw FontError{where + ": file ends inside the record"};
            data += line;
        }
        HersheyGlyph glyph;
        // Coordinates are letters counted from 'R' as zero: 'M' gives -5 and 'W' gives 5.
        glyph.left = data[0] - 'R';
        glyph.right = data[1] - 'R';
        std::vector<std::pair<int, int>> stroke;
        for (int p = 1; p < pairs; ++p) {
            const char x = data[2 * p];
            const char y = data[2 * p + 1];
            if (x == ' ' && y == 'R') {  // pen up
                if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
                // The vector was just moved from; clear makes it certainly empty for the next
                // stroke.
                stroke.clear();
            } else {
                stroke.emplace_back(x - 'R', y - 'R');
            }
        }
        // The last stroke has no pen-up pair after it, so it is stored here.
        if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

namespace {

std::vector<uint8_t> ReadGzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) throw FontError{"cannot open " + path};
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    int got = 0;
    // gzread hands on a file without a gzip header unchanged, so an uncompressed font is read as
    // well.
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // Noted before the close, so that the file is closed on the failure path too.
    const bool failed = got < 0;
    gzclose(file);
    if (failed) throw FontError{path + ": not a readable gzip file"};
    return bytes;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // The cast keeps the top byte out of the sign bit of int. The caller makes sure that four
    // bytes exist from `at` on.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Decodes one UTF-8 sequence at `at`, advancing it; returns 0 for a malformed one.
char32_t DecodeUtf8(const std::vector<uint8_t>& b, size_t& at) {
    const uint8_t lead = b[at++];
    // The number of continuation bytes to follow, or -1 when the lead is itself a continuation
    // byte (0x80 to 0xBF).
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0) return 0;
    // The mask keeps the payload bits of the lead. E2 94 8C has more = 2 and mask 0x0F: 2, then
    // 0x94, then 0x250C.
    char32_t cp = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; --more) {
        // The offending byte is not consumed, so an end mark that cuts a sequence short is still
        // seen by the caller.
        if (at >= b.size() || (b[at] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b[at++] & 0x3F);
    }
    return cp;
}

}  // namespace

ConsoleFont ReadPsfFont(const std::string& path) {
    const std::vector<uint8_t> b = ReadGzip(path);
    ConsoleFont font;
    size_t count = 0, glyphBytes = 0, height = 0, width = 0, glyphsAt = 0;
    bool psf2 = false, hasTable = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {  // PSF version 1
        count = (b[2] & 0x01) ? 512 : 256;
        hasTable = (b[2] & 0x06) != 0;
        // Rows are 8 pixels wide, one byte each, so the height is also the glyph size.
        glyphBytes = height = b[3];
        width = 8;
        glyphsAt = 4;
    } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {  // PSF version 2
        psf2 = true;
        glyphsAt = Le32(b, 8);
        hasTable = (Le32(b, 12) & 0x01) != 0;
        count = Le32(b, 16);
        glyphBytes = Le32(b, 20);
        height = Le32(b, 24);
        width = Le32(b, 28);
    } else {
        throw FontError{path + ": not a PSF font"};
    }
    if (width != 8 || height != 16 || glyphBytes != 16) {
        throw FontError{path + ": glyphs are " + std::to_string(width) + "x" +
                        std::to_string(height) + ", not 8x16"};
    }
    if (!hasTable) throw FontError{path + ": the font has no Unicode table"};
    // The Unicode table follows the glyphs directly: with 256 glyphs after a 4-byte header it
    // starts at 4100. The test below also keeps the copy loop inside the file.
    size_t at = glyphsAt + count * glyphBytes;
    if (at > b.size()) throw FontError{path + ": file ends inside the glyphs"};
    font.glyphs.resize(count);
    font.drawnFor.assign(count, 0);
    for (size_t g = 0; g < count; ++g) {
        for (size_t row = 0; row < 16; ++row) font.glyphs[g][row] = b[glyphsAt + g * 16 + row];
    }
    // Per glyph: the code points it shows, then (after a start mark) multi-code-point
    // sequences, then an end mark. Only single code points matter here.
    for (size_t g = 0; g < count; ++g) {
        bool inSequences = false;
        for (;;) {
            if (at >= b.size() || (!psf2 && at + 1 >= b.size())) {
                throw FontError{path + ": file ends inside the Unicode table"};
            }
            char32_t cp = 0;
            if (psf2) {
                // Neither 0xFF nor 0xFE occurs in valid UTF-8, so the marks cannot be mistaken for
                // characters.
                if (b[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (b[at] == 0xFE) {
                    ++at;
                    inSequences = true;
                    continue;
                }
                cp = DecodeUtf8(b, at);
            } else {
                cp = b[at] | b[at + 1] << 8;
                at += 2;
                if (cp == 0xFFFF) break;
                if (cp == 0xFFFE) {
                    inSequences = true;
                    continue;
                }
            }
            // Sequence members are decoded only to move `at` past them.
            if (inSequences) continue;
            // emplace keeps an existing entry, so a character listed by two glyphs stays with the
            // lower index.
            font.glyphOf.emplace(cp, g);
            if (font.drawnFor[g] == 0) font.drawnFor[g] = cp;
        }
    }
    return font;
}

}  // namespace fontgen
