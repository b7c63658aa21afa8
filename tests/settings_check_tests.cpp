// The check of a settings file from elsewhere: what kxcfg writes passes, anything else is
// named by what is wrong with it.

#include <gtest/gtest.h>

#include <string>

#include "settings/settings_check.h"

namespace {

std::string FaultOf(const std::string& bytes) {
    return SettingsFileFault(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(SettingsCheck, PassesWhatKxcfgWritesAndNamesWhatIsWrongWithAnythingElse) {
    const std::string shipped =
        "vga\r\nw\r\nd\r\ns\r\na\r\nH\r\nM\r\nP\r\nK\r\ni\r\nl\r\nk\r\nj\r\n8\r\n6\r\n5\r\n4\r\n";
    struct Case {
        std::string bytes;
        std::string fault;
    };
    const Case cases[] = {
        {shipped, ""},
        // An editor that never chose a mode writes an empty one; any byte is a key.
        {std::string("\r\n") +
             [] {
                 std::string keys;
                 for (int i = 0; i < 16; ++i) keys += std::string(1, static_cast<char>(i)) + "\r\n";
                 return keys;
             }(),
         ""},
        // Keys without their line ends read as keys all the same, but are not written so.
        {"\r\n" + std::string(16, '\x1a'),
         "has a line 2 that is not a key as kxcfg writes it (one character, then CR LF)"},
        {"", "is empty"},
        {shipped.substr(0, 5 + 3 * 3), "has only 4 of the 17 lines kxcfg writes"},
        {shipped.substr(0, 5 + 3 * 3 + 1), "has only 4 of the 17 lines kxcfg writes"},
        {shipped + "more", "goes on for 4 bytes after the 17 lines kxcfg writes"},
        {"vga\r" + shipped.substr(5),
         "has a first line that is not a graphics mode as kxcfg writes it (at most 255 "
         "characters, then CR LF)"},
        {std::string(256, 'v') + shipped.substr(3),
         "has a first line that is not a graphics mode as kxcfg writes it (at most 255 "
         "characters, then CR LF)"},
        {shipped.substr(0, 8) + "dd\r\n" + shipped.substr(11),
         "has a line 3 that is not a key as kxcfg writes it (one character, then CR LF)"},
        {shipped.substr(0, 8) + "\n" + shipped.substr(10),
         "has a line 3 that is not a key as kxcfg writes it (one character, then CR LF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(FaultOf(c.bytes), c.fault);
    }
}

}  // namespace
