// A follower's private folder: what a process killed before it could remove its own left is
// removed by the next one, and nothing else is: not a folder in use, not a young one, not one
// of another name or kind, not another user's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/private_folder.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

namespace {

TEST(PrivateFolder, RemovesOnlyTheFoldersThatKilledFollowersLeft) {
    TempDirGuard dir;
    const fs::path parent = dir.Path();
    const auto now = fs::file_time_type::clock::now();
    const auto old = now - std::chrono::hours(48);
    auto make = [&](const std::string& name, fs::file_time_type changed) {
        fs::create_directory(parent / name);
        WriteFileBytes(parent / name / "kormivex.cfg", "the host's");
        fs::last_write_time(parent / name, changed);
    };
    make("kormivex-Left01", old);   // left behind: goes
    make("kormivex-InUse1", old);   // its follower still runs
    make("kormivex-Young1", now);   // perhaps still being made
    make("kormivex-Other12", old);  // not a name mkdtemp gives it
    make("someone-else", old);      // another program's
    fs::create_directory_symlink(parent / "someone-else", parent / "kormivex-Link01");
    WriteFileBytes(parent / "kormivex-File01", "a file");
    const int inUse = open((parent / "kormivex-InUse1").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(flock(inUse, LOCK_EX), 0);
    bool othersOwn = false;
    if (geteuid() == 0) {
        make("kormivex-Theirs", old);
        othersOwn = chown((parent / "kormivex-Theirs").c_str(), 65534, 65534) == 0;
    }

    PrivateFolder::RemoveLeftBehind(parent, now - std::chrono::hours(24));
    close(inUse);

    std::vector<std::string> expected = {"kormivex-File01",  "kormivex-InUse1", "kormivex-Link01",
                                         "kormivex-Other12", "kormivex-Young1", "someone-else"};
    if (othersOwn) expected.insert(expected.begin() + 4, "kormivex-Theirs");
    EXPECT_EQ(DirectoryNames(parent), expected);
    EXPECT_EQ(ReadFileBytes(parent / "someone-else" / "kormivex.cfg"), "the host's");
}

// A folder in use holds its lock: the next follower's clean-up passes it over however old it
// looks.
TEST(PrivateFolder, IsLockedWhileInUse) {
    TempDirGuard dir;
    setenv("TMPDIR", dir.Path().c_str(), 1);
    auto folder = PrivateFolder::Enter("kormivex.cfg", std::string_view("bytes"));
    ASSERT_TRUE(folder) << folder.error();
    const fs::path path = (*folder)->Path();
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
    PrivateFolder::RemoveLeftBehind(dir.Path(), fs::file_time_type::clock::now());
    EXPECT_TRUE(fs::is_directory(path));
    folder->reset();
    EXPECT_FALSE(fs::exists(path));
    unsetenv("TMPDIR");
}

}  // namespace
