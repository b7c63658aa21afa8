// The per-user folder of a start from the desktop menu: where it is, how it is made and given
// the shipped settings, and that an existing settings file is never replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "data/default_settings.h"
#include "host/user_folder.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

namespace {

TEST(UserFolderPath, FollowsTheXdgBaseDirectoryRules) {
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/conf", "/home/ana", "/conf/kormivex"},
        {"/conf/", nullptr, "/conf/kormivex"},
        {nullptr, "/home/ana", "/home/ana/.config/kormivex"},
        {"", "/home/ana", "/home/ana/.config/kormivex"},      // empty: as if unset
        {"conf", "/home/ana", "/home/ana/.config/kormivex"},  // relative: ignored
        {"./conf", "/home/ana/", "/home/ana/.config/kormivex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + ", " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(UserFolderPath(c.xdgConfigHome, c.home).lexically_normal(), fs::path(c.folder));
    }
}

TEST(UserFolderPath, WithNoAbsolutePathAtAllThereIsNoFolder) {
    for (const char* home : {static_cast<const char*>(nullptr), "", "home/ana"})
        EXPECT_THROW(UserFolderPath(nullptr, home), UserFolderError) << (home ? home : "(unset)");
    EXPECT_THROW(UserFolderPath("conf", nullptr), UserFolderError);
}

mode_t ModeOf(const fs::path& path) {
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class EnterUserFolderTest : public ::testing::Test {
  protected:
    TempDirGuard dir;
    const fs::path folder = dir.path() / "home" / ".config" / "kormivex";
    const std::string defaults = SettingsFileBytes("vga", {'w', 'd', 's', 'a'});
};

TEST_F(EnterUserFolderTest, MakesTheMissingFoldersPrivateCopiesTheSettingsAndEntersIt) {
    const mode_t mask = umask(022);
    EnterUserFolder(folder, {"kormivex.cfg", defaults});
    umask(mask);

    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(ReadFileBytes(folder / "kormivex.cfg"), defaults);
    EXPECT_EQ(ModeOf(folder / "kormivex.cfg"), 0644u);  // a new file under the umask
    EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{"kormivex.cfg"});
    for (const fs::path& made : {dir.path() / "home", dir.path() / "home" / ".config", folder})
        EXPECT_EQ(ModeOf(made), 0700u) << made;
}

TEST_F(EnterUserFolderTest, KeepsWhatIsAlreadyThere) {
    fs::create_directories(folder);
    chmod(folder.c_str(), 0755);
    const std::string mine = SettingsFileBytes("800", {'8', '6', '5', '4'});

    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a settings file of the user's", [&] { WriteFileBytes(folder / "kormivex.cfg", mine); },
         [&] { EXPECT_EQ(ReadFileBytes(folder / "kormivex.cfg"), mine); }},
        {"an empty settings file", [&] { WriteFileBytes(folder / "kormivex.cfg", ""); },
         [&] { EXPECT_EQ(ReadFileBytes(folder / "kormivex.cfg"), ""); }},
        {"a link to a file not there (yet)",
         [&] { fs::create_symlink("elsewhere.cfg", folder / "kormivex.cfg"); },
         [&] {
             EXPECT_TRUE(fs::is_symlink(folder / "kormivex.cfg"));
             EXPECT_FALSE(fs::exists(folder / "elsewhere.cfg"));
         }},
        {"a folder of that name", [&] { fs::create_directory(folder / "kormivex.cfg"); },
         [&] { EXPECT_TRUE(fs::is_directory(folder / "kormivex.cfg")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "kormivex.cfg");
        fs::remove_all(folder / "elsewhere.cfg");
        c.make();
        EnterUserFolder(folder, {"kormivex.cfg", defaults});
        c.check();
        EXPECT_EQ(fs::current_path(), folder);
        EXPECT_EQ(ModeOf(folder), 0755u);
        EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{"kormivex.cfg"});
    }
}

TEST_F(EnterUserFolderTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    WriteFileBytes(dir.path() / "home", "a file, not a folder");
    try {
        EnterUserFolder(folder, {"kormivex.cfg", defaults});
        FAIL() << "no error";
    } catch (const UserFolderError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot make the folder " +
                                                 (dir.path() / "home" / ".config").string() +
                                                 ": Not a directory");
    }
    EXPECT_EQ(fs::current_path(), dir.path());

    fs::remove(dir.path() / "home");
    fs::create_directories(folder.parent_path());
    WriteFileBytes(folder, "a file where the folder goes");
    EXPECT_THROW(EnterUserFolder(folder, {"kormivex.cfg", defaults}), UserFolderError);
    EXPECT_EQ(ReadFileBytes(folder), "a file where the folder goes");
}

// Files may grow to `bytes` at most while it lives; beyond, a write fails with EFBIG (and the
// signal that would end the process is ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_;
    void (*previous_)(int);
};

TEST_F(EnterUserFolderTest, ACopyThatFailsLeavesNoFileAndSaysWhy) {
    {
        FileSizeLimit limit(10);
        try {
            EnterUserFolder(folder, {"kormivex.cfg", defaults});
            FAIL() << "no error";
        } catch (const UserFolderError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot write " + (folder / "kormivex.cfg").string() + ": File too large");
        }
    }
    EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{});
    // The next start makes the whole file.
    EnterUserFolder(folder, {"kormivex.cfg", defaults});
    EXPECT_EQ(ReadFileBytes(folder / "kormivex.cfg"), defaults);
}

// Sets an environment variable (or unsets it, for null) while it lives.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(StartInUserFolder, GivesANewFolderTheShippedSettings) {
    TempDirGuard dir;
    EnvironmentVariable config("XDG_CONFIG_HOME", (dir.path() / "conf").c_str());
    std::ostringstream messages;
    ASSERT_TRUE(
        StartInUserFolder("kormivex", {"kormivex.cfg", ShippedDefaultSettings()}, messages));
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(fs::current_path(), dir.path() / "conf" / "kormivex");
    EXPECT_EQ(ReadFileBytes("kormivex.cfg"), std::string(ShippedDefaultSettings()));
    EXPECT_EQ(ShippedDefaultSettings(), ReadFileBytes(KX_SHIPPED_SETTINGS_FILE));
}

TEST(StartInUserFolder, SaysWhyItCannotStartUnderTheProgramsName) {
    TempDirGuard dir;
    WriteFileBytes(dir.path() / "conf", "");
    EnvironmentVariable config("XDG_CONFIG_HOME", (dir.path() / "conf").c_str());
    std::ostringstream messages;
    EXPECT_FALSE(StartInUserFolder("kxcfg", {"kormivex.cfg", ShippedDefaultSettings()}, messages));
    EXPECT_EQ(messages.str(), "kxcfg: cannot make the folder " +
                                  (dir.path() / "conf" / "kormivex").string() +
                                  ": Not a directory\n");
    EXPECT_EQ(fs::current_path(), dir.path());
}

}  // namespace
