// The per-user folder of a start from the desktop menu: where it is, how it is made and given
// the shipped settings, and that an existing settings file is never replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
        const Expected<fs::path> found = UserFolderPath(c.xdgConfigHome, c.home);
        ASSERT_TRUE(found) << found.error();
        // Normalised first, so that the test fixes which folder is meant and not how its slashes
        // are written.
        EXPECT_EQ(found->lexically_normal(), fs::path(c.folder));
    }
}

TEST(UserFolderPath, WithNoAbsolutePathAtAllThereIsNoFolder) {
    const std::string why =
        "no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path";
    // The cast gives the braced list one element type, const char*; a bare nullptr beside the
    // literals would not compile.
    for (const char* home : {static_cast<const char*>(nullptr), "", "home/ana"}) {
        const Expected<fs::path> found = UserFolderPath(nullptr, home);
        ASSERT_FALSE(found) << (home ? home : "(unset)");
        EXPECT_EQ(found.error(), why);
    }
    EXPECT_FALSE(UserFolderPath("conf", nullptr));
}

// lstat looks at the name itself, not at what a link leads to. The mask keeps the permission,
// set-id and sticky bits and drops the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Starts every test in an empty directory where not even "home" exists, so three levels are
// missing. dir_ must stay the first member, since folder_ is built from its path. The settings
// name four keys; the other twelve are zero bytes.
class EnterUserFolderTest : public ::testing::Test {
  protected:
    TempDirGuard dir_;
    const fs::path folder_ = dir_.Path() / "home" / ".config" / "kormivex";
    const std::string defaults_ = SettingsFileBytes("vga", {'w', 'd', 's', 'a'});
};

TEST_F(EnterUserFolderTest, MakesTheMissingFoldersPrivateCopiesTheSettingsAndEntersIt) {
    // A fixed umask makes the expected file mode certain: 0666 without 022 is 0644. It is put back
    // before the first assertion, because a failing ASSERT leaves the test at once.
    const mode_t mask = umask(022);
    const Expected<void> entered = EnterUserFolder(folder_, {"kormivex.cfg", defaults_});
    umask(mask);
    ASSERT_TRUE(entered) << entered.error();

    EXPECT_EQ(fs::current_path(), folder_);
    EXPECT_EQ(ReadFileBytes(folder_ / "kormivex.cfg"), defaults_);
    EXPECT_EQ(ModeOf(folder_ / "kormivex.cfg"), 0644u);  // a new file under the umask
    // The exact list also shows that no helper file is left beside the settings.
    EXPECT_EQ(DirectoryNames(folder_), std::vector<std::string>{"kormivex.cfg"});
    for (const fs::path& made : {dir_.Path() / "home", dir_.Path() / "home" / ".config", folder_})
        EXPECT_EQ(ModeOf(made), 0700u) << made;
}

TEST_F(EnterUserFolderTest, KeepsWhatIsAlreadyThere) {
    fs::create_directories(folder_);
    // 0755 differs from the 0700 given to new folders, so a changed mode would show.
    chmod(folder_.c_str(), 0755);
    const std::string mine = SettingsFileBytes("800", {'8', '6', '5', '4'});

    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    // What counts is that the name is taken, whatever it is. For the link, a test of existence
    // that follows it would find nothing, and a write through it would create elsewhere.cfg, which
    // its check rules out.
    const Case cases[] = {
        {"a settings file of the user's", [&] { WriteFileBytes(folder_ / "kormivex.cfg", mine); },
         [&] { EXPECT_EQ(ReadFileBytes(folder_ / "kormivex.cfg"), mine); }},
        {"an empty settings file", [&] { WriteFileBytes(folder_ / "kormivex.cfg", ""); },
         [&] { EXPECT_EQ(ReadFileBytes(folder_ / "kormivex.cfg"), ""); }},
        {"a link to a file not there (yet)",
         [&] { fs::create_symlink("elsewhere.cfg", folder_ / "kormivex.cfg"); },
         [&] {
             EXPECT_TRUE(fs::is_symlink(folder_ / "kormivex.cfg"));
             EXPECT_FALSE(fs::exists(folder_ / "elsewhere.cfg"));
         }},
        {"a folder of that name", [&] { fs::create_directory(folder_ / "kormivex.cfg"); },
         [&] { EXPECT_TRUE(fs::is_directory(folder_ / "kormivex.cfg")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left; remove_all accepts a missing name, and takes away a
        // link without touching its target.
        fs::remove_all(folder_ / "kormivex.cfg");
        fs::remove_all(folder_ / "elsewhere.cfg");
        c.make();
        const Expected<void> entered = EnterUserFolder(folder_, {"kormivex.cfg", defaults_});
        EXPECT_TRUE(entered) << entered.error();
        c.check();
        EXPECT_EQ(fs::current_path(), folder_);
        EXPECT_EQ(ModeOf(folder_), 0755u);
        EXPECT_EQ(DirectoryNames(folder_), std::vector<std::string>{"kormivex.cfg"});
    }
}

TEST_F(EnterUserFolderTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    // "home" exists but is a file, so the first folder that fails to be made is .config inside it,
    // and that is the one named.
    WriteFileBytes(dir_.Path() / "home", "a file, not a folder");
    const Expected<void> entered = EnterUserFolder(folder_, {"kormivex.cfg", defaults_});
    ASSERT_FALSE(entered);
    EXPECT_EQ(entered.error(), "cannot make the folder " +
                                   (dir_.Path() / "home" / ".config").string() +
                                   ": Not a directory");
    // A failed entry leaves the process where it was.
    EXPECT_EQ(fs::current_path(), dir_.Path());

    fs::remove(dir_.Path() / "home");
    // Now the parents are in place and only the last name is a file, which gives the other
    // message: "cannot use" instead of "cannot make".
    fs::create_directories(folder_.parent_path());
    WriteFileBytes(folder_, "a file where the folder goes");
    const Expected<void> enteredFile = EnterUserFolder(folder_, {"kormivex.cfg", defaults_});
    ASSERT_FALSE(enteredFile);
    EXPECT_EQ(enteredFile.error(), "cannot use " + folder_.string() + ": Not a directory");
    EXPECT_EQ(ReadFileBytes(folder_), "a file where the folder goes");
}

// The word struct is needed in the return type because the function stat hides the type of the
// same name.
struct stat StatusOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Whether a process of `uid` (and its group) can make a file in `folder` and write `file`.
bool UserCanWrite(uid_t uid, const fs::path& folder, const fs::path& file) {
    // A child takes on the user's identity, since a process that has given up root this way could
    // not take it back for the tests that follow.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: after setuid the process would no longer have the right to change
        // it. access checks the real user, which setuid called by root changes too.
        bool can = setgid(uid) == 0 && setuid(uid) == 0 &&
                   mkdir((folder / "made-by-the-user").c_str(), 0700) == 0 &&
                   access(file.c_str(), W_OK) == 0;
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(can ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Root with a user's HOME (sudo -E): what it makes in the home is the home's owner's, what it
// makes in its own folders stays its own.
TEST_F(EnterUserFolderTest, AsRootWhatItMakesBelongsToTheOwnerOfTheFolderItIsMadeIn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    constexpr uid_t kUser = 65534;  // nobody, and nogroup
    const fs::path home = dir_.Path() / "home";
    // mkdtemp makes the directory 0700, so without this the other user could not pass through it
    // to reach home.
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);

    ASSERT_TRUE(EnterUserFolder(folder_, {"kormivex.cfg", defaults_}));
    for (const fs::path& made : {home / ".config", folder_, folder_ / "kormivex.cfg"}) {
        EXPECT_EQ(StatusOf(made).st_uid, kUser) << made;
        EXPECT_EQ(StatusOf(made).st_gid, kUser) << made;
    }
    EXPECT_TRUE(UserCanWrite(kUser, folder_, folder_ / "kormivex.cfg"));

    // A folder of the user's without the settings: the copy is the user's too.
    fs::remove(folder_ / "kormivex.cfg");
    // The probe directory made by UserCanWrite goes too, leaving the folder empty but still owned
    // by the user.
    fs::remove(folder_ / "made-by-the-user");
    ASSERT_TRUE(EnterUserFolder(folder_, {"kormivex.cfg", defaults_}));
    EXPECT_EQ(StatusOf(folder_ / "kormivex.cfg").st_uid, kUser);

    // Made in root's own folder: root's.
    const fs::path rootsOwn = dir_.Path() / "conf" / "kormivex";
    // Nothing on this path belongs to the user: conf is made directly in the temporary directory,
    // which root created.
    ASSERT_TRUE(EnterUserFolder(rootsOwn, {"kormivex.cfg", defaults_}));
    for (const fs::path& made : {rootsOwn.parent_path(), rootsOwn, rootsOwn / "kormivex.cfg"})
        EXPECT_EQ(StatusOf(made).st_uid, 0u) << made;
}

// Files may grow to `bytes` at most while it lives; beyond, a write fails with EFBIG (and the
// signal that would end the process is ignored).
class FileSizeLimit {
  public:
    // Lowers only the soft limit. The hard one stays as it was, so the destructor may raise the
    // soft limit again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit is lifted before the signal gets its old handling back, so no write can meet the
    // low limit with the signal active.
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
        // The settings are 53 bytes ("vga" and CR LF are 5, then 16 keys of 3 each), so a limit of
        // 10 stops the copy partway. The block ends the limit before the second start.
        FileSizeLimit limit(10);
        const Expected<void> entered = EnterUserFolder(folder_, {"kormivex.cfg", defaults_});
        ASSERT_FALSE(entered);
        EXPECT_EQ(entered.error(),
                  "cannot write " + (folder_ / "kormivex.cfg").string() + ": File too large");
    }
    // A partial file would do lasting harm: as an existing file is kept, the next start would take
    // it for the user's settings.
    EXPECT_EQ(DirectoryNames(folder_), std::vector<std::string>{});
    // The next start makes the whole file.
    EXPECT_TRUE(EnterUserFolder(folder_, {"kormivex.cfg", defaults_}));
    EXPECT_EQ(ReadFileBytes(folder_ / "kormivex.cfg"), defaults_);
}

// Sets an environment variable (or unsets it, for null) while it lives.
class EnvironmentVariable {
  public:
    // The old value is copied because setenv may invalidate the pointer getenv gave. The name is
    // kept as a pointer only, so it must outlive the object, as a literal does.
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable was unset; one that was set to an empty string is set
    // to that again.
    ~EnvironmentVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The home folder of `uid` as /etc/passwd lists it; none when it is not listed there.
std::optional<std::string> HomeInEtcPasswd(uid_t uid) {
    std::ifstream passwd("/etc/passwd");
    for (std::string line; std::getline(passwd, line);) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        // Empty fields in the middle are kept, so the positions hold:
        // "ana:x:1000:1000::/home/ana:/bin/sh" has the user number at index 2 and the home at
        // index 5.
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        if (fields.size() >= 6 && fields[2] == std::to_string(uid)) return fields[5];
    }
    return std::nullopt;
}

// The expected home is read from the file by the test itself, so it does not depend on the code
// under test. Users known to the system from elsewhere are skipped.
TEST(UserFolderOfThisUser, WithNeitherHomeNorXdgConfigHomeIsInTheHomeOfTheUserDatabase) {
    const std::optional<std::string> home = HomeInEtcPasswd(getuid());
    if (!home || !fs::path(*home).is_absolute())
        GTEST_SKIP() << "this user's home is not in /etc/passwd";
    EnvironmentVariable config("XDG_CONFIG_HOME", nullptr);
    EnvironmentVariable noHome("HOME", nullptr);
    const Expected<fs::path> folder = UserFolderOfThisUser();
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, fs::path(*home) / ".config" / "kormivex");
}

TEST(StartInUserFolder, GivesANewFolderTheShippedSettings) {
    // Declared first and so destroyed last: the variable is restored before the directory is
    // removed.
    TempDirGuard dir;
    EnvironmentVariable config("XDG_CONFIG_HOME", (dir.Path() / "conf").c_str());
    std::ostringstream messages;
    ASSERT_TRUE(
        StartInUserFolder("kormivex", {"kormivex.cfg", ShippedDefaultSettings()}, messages));
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(fs::current_path(), dir.Path() / "conf" / "kormivex");
    // The relative name works because the start has made the new folder the current directory.
    EXPECT_EQ(ReadFileBytes("kormivex.cfg"), std::string(ShippedDefaultSettings()));
    // Ties the settings built into the program to the shipped file; an unreadable file gives none,
    // which also fails the comparison.
    EXPECT_EQ(ShippedDefaultSettings(), ReadFileBytes(KX_SHIPPED_SETTINGS_FILE));
}

TEST(StartInUserFolder, SaysWhyItCannotStartUnderTheProgramsName) {
    TempDirGuard dir;
    // An empty file stands where the configuration folder should be, so making kormivex below it
    // fails.
    WriteFileBytes(dir.Path() / "conf", "");
    EnvironmentVariable config("XDG_CONFIG_HOME", (dir.Path() / "conf").c_str());
    std::ostringstream messages;
    EXPECT_FALSE(StartInUserFolder("kxcfg", {"kormivex.cfg", ShippedDefaultSettings()}, messages));
    // The first argument only heads the message; the folder is still kormivex, shared by both
    // programs.
    EXPECT_EQ(messages.str(), "kxcfg: cannot make the folder " +
                                  (dir.Path() / "conf" / "kormivex").string() +
                                  ": Not a directory\n");
    EXPECT_EQ(fs::current_path(), dir.Path());
}

}  // namespace
