// The window entry's one reading of kormivex.cfg: as the game reads it, stopping where the game
// stops, within a bound for files that never end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "entries/window/settings_once.h"
#include "tests/support/headless_run.h"

namespace {

constexpr const char* kName = "kormivex.cfg";
const std::string kKeys =
    "w\r\nd\r\ns\r\na\r\nH\r\nM\r\nP\r\nK\r\ni\r\nl\r\nk\r\nj\r\n8\r\n6\r\n5\r\n4";

TEST(ReadSettingsOnce, StopsWhereTheGameStopsAndShowsThoseBytes) {
    TempDirGuard dir;
    {
        std::ofstream file(kName, std::ios::binary);
        file << "vga\r\n" << kKeys << "\r\n";
    }
    // Far past the last key line, which the game never reads.
    ASSERT_EQ(truncate(kName, 3ll << 30), 0);
    const SettingsOnce once = ReadSettingsOnce(kName);
    ASSERT_TRUE(once.settings);
    EXPECT_EQ(once.settings->modeName, "vga");
    EXPECT_EQ(once.settings->keys[4][4], '4');
    EXPECT_EQ(once.bytes, "vga\r\n" + kKeys);
    EXPECT_LT(once.bytesRead, 1u << 20);
    EXPECT_FALSE(once.readCut);
}

TEST(ReadSettingsOnce, ALongFileGivesItsSettingsWithoutItsBytes) {
    TempDirGuard dir;
    {
        std::ofstream file(kName, std::ios::binary);
        file << "ega\r\n" << std::string(kSettingsShownMax, '-') << "\r\n" << kKeys;
    }
    const SettingsOnce once = ReadSettingsOnce(kName);
    ASSERT_TRUE(once.settings);
    EXPECT_EQ(once.settings->keys[1][Up], '-');  // the long line is player 1's Up
    EXPECT_EQ(once.settings->keys[1][Up + 1], 'w');
    EXPECT_FALSE(once.bytes);
    EXPECT_FALSE(once.readCut);
}

// A line that never ends (here, sparse zeros) and a file that never ends both stop at the bound.
TEST(ReadSettingsOnce, ReadsNoFurtherThanItsBound) {
    TempDirGuard dir;
    ASSERT_EQ(symlink("/proc/self/pagemap", "pagemap.cfg"), 0);
    std::ofstream(kName, std::ios::binary) << "vga";
    ASSERT_EQ(truncate(kName, 3ll << 30), 0);
    for (const char* name : {kName, "pagemap.cfg"}) {
        SCOPED_TRACE(name);
        const SettingsOnce once = ReadSettingsOnce(name, 1u << 20);
        ASSERT_TRUE(once.settings);
        EXPECT_TRUE(once.readCut);
        EXPECT_EQ(once.bytesRead, 1u << 20);
        EXPECT_FALSE(once.bytes);
    }
}

TEST(ReadSettingsOnce, AMissingFileGivesNoSettings) {
    TempDirGuard dir;
    EXPECT_FALSE(ReadSettingsOnce(kName).settings);
}

}  // namespace
