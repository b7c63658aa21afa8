// The settings file kormivex.cfg: the bytes SaveSettings writes, the rules by which
// LoadSettings reads any file, and how a failed save leaves the old file.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_errors.h"
#include "dos/file_lock.h"
#include "dos/program.h"
#include "dos/regular_file.h"
#include "settings/settings.h"
#include "settings/settings_codec.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using KeyList = std::array<uint8_t, 16>;  // player 1 Up, Right, Down, Left, then player 2...

KeyList KeysOf(const Settings& settings) {
    KeyList keys{};
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction)
            keys[4 * (player - 1) + direction - 1] = settings.keys[player][direction];
    return keys;
}

Settings Make(const std::string& modeName, const KeyList& keys) {
    Settings settings;
    settings.modeName = modeName;
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction)
            settings.keys[player][direction] = keys[4 * (player - 1) + direction - 1];
    return settings;
}

KeyList Sequence(uint8_t first) {
    KeyList keys{};
    for (int i = 0; i < 16; ++i) keys[i] = static_cast<uint8_t>(first + i);
    return keys;
}

KeyList AllKeys(uint8_t key) {
    KeyList keys;
    keys.fill(key);
    return keys;
}

std::string FileOf(const std::string& modeName, const KeyList& keys) {
    return SettingsFileBytes(modeName, keys);
}

const std::string kCfg = kSettingsFileName;
const std::string kSaveError = "Runtime error 101 at writing kormivex.cfg.\n";

class SettingsFile : public ::testing::Test {
  protected:
    // Loads kormivex.cfg into `settings`, as a program would.
    bool Load(Settings& settings) {
        bool loaded = false;
        HeadlessRun run = RunHeadless([&](Dos& dos) { loaded = LoadSettings(settings, dos); }, "");
        EXPECT_EQ(run.status, 0);
        return loaded;
    }

    // Saves `settings` to kormivex.cfg as a program would; the run shows how it ended.
    HeadlessRun Save(const Settings& settings) {
        return RunHeadless([&](Dos& dos) { SaveSettings(settings, dos); }, "");
    }

    TempDirGuard dir_;
};

TEST_F(SettingsFile, ARecordNeverSetSavesAsFiftyBytes) {
    HeadlessRun run = Save(Settings{});
    EXPECT_EQ(run.status, 0);
    std::string expected = "\r\n";
    for (int i = 0; i < 16; ++i) expected += std::string("\0\r\n", 3);
    EXPECT_EQ(ReadFileBytes(kCfg), expected);
    EXPECT_EQ(expected.size(), 50u);
}

TEST_F(SettingsFile, SavesTheModeLineAndOneLinePerKeyInPlayerThenDirectionOrder) {
    Settings settings;
    settings.modeName = "vga";
    settings.keys[1][Up] = 'w';
    settings.keys[1][Right] = 'd';
    settings.keys[1][Down] = 's';
    settings.keys[1][Left] = 'a';
    settings.keys[3][Left] = 'L';
    settings.keys[4][Up] = 0;
    settings.keys[4][Right] = 72;
    EXPECT_EQ(Save(settings).status, 0);
    std::string expected = "vga\r\nw\r\nd\r\ns\r\na\r\n";
    for (int i = 0; i < 7; ++i) expected += std::string("\0\r\n", 3);
    expected += "L\r\n" + std::string("\0\r\n", 3) + "H\r\n" + std::string("\0\r\n\0\r\n", 6);
    EXPECT_EQ(ReadFileBytes(kCfg), expected);
    EXPECT_EQ(expected.size(), 53u);
}

TEST_F(SettingsFile, EveryKeyValueAndModeTextRoundTrips) {
    std::string everyByteButCrAndEof;
    for (int b = 0; b < 256; ++b)
        if (b != 13 && b != 26) everyByteButCrAndEof += static_cast<char>(b);
    const std::string modes[] = {
        "", "ega", "800", "a\nb", std::string(255, 'M'), everyByteButCrAndEof};
    auto roundTrip = [&](const std::string& mode, const KeyList& keys) {
        ASSERT_EQ(Save(Make(mode, keys)).status, 0);
        EXPECT_EQ(ReadFileBytes(kCfg), FileOf(mode, keys));
        Settings loaded = Make("stale", AllKeys(99));
        ASSERT_TRUE(Load(loaded));
        EXPECT_EQ(loaded.modeName, mode);
        EXPECT_EQ(KeysOf(loaded), keys);
    };
    for (int first = 0; first < 256; first += 16) {
        SCOPED_TRACE("keys from " + std::to_string(first));
        roundTrip("ega", Sequence(static_cast<uint8_t>(first)));
    }
    for (const std::string& mode : modes) {
        SCOPED_TRACE("mode of " + std::to_string(mode.size()) + " bytes");
        roundTrip(mode, Sequence(0));
    }
}

TEST_F(SettingsFile, LoadsOddlyFormedFilesByTheLineRules) {
    const KeyList keys = Sequence('a');  // 'a'..'p'
    auto keysFrom = [](std::vector<uint8_t> front) {
        KeyList list = AllKeys(26);
        for (size_t i = 0; i < front.size(); ++i) list[i] = front[i];
        return list;
    };
    auto shifted = [&](uint8_t first) {  // `first`, then 'a'..'o'
        KeyList list{};
        list[0] = first;
        for (int i = 1; i < 16; ++i) list[i] = keys[i - 1];
        return list;
    };
    std::string lfOnly = "ega\n";
    for (uint8_t key : keys) lfOnly += std::string(1, static_cast<char>(key)) + "\n";
    std::string longLfOnly;
    for (int i = 0; i < 40; ++i) longLfOnly += "line " + std::to_string(i) + "\n";

    struct Case {
        const char* what;
        std::string file;
        std::string modeName;
        KeyList keys;
    };
    const Case cases[] = {
        {"zero bytes", "", "", AllKeys(26)},
        {"a file as saved", FileOf("ega", keys), "ega", keys},
        {"a key line with more than one byte keeps its first",
         "ega\r\nabc\r\n" + FileOf("", keys).substr(2 + 3), "ega", keys},
        {"an empty key line loads as 13 and the next line is skipped",
         "ega\r\n\r\n" + FileOf("", keys).substr(2), "ega",
         [&] {
             KeyList list = keys;  // the line "a" went with the skip
             list[0] = 13;
             return list;
         }()},
        {"the file ends after two keys", "ega\r\na\r\nb\r\n", "ega", keysFrom({'a', 'b'})},
        {"the file ends inside a key line", "ega\r\na\r\nb", "ega", keysFrom({'a', 'b'})},
        {"the file ends inside the mode line", "eg", "eg", AllKeys(26)},
        {"a mode line of 300 bytes", FileOf(std::string(300, 'M'), keys), std::string(255, 'M'),
         keys},
        {"line ends of LF alone: one long mode line", lfOnly, lfOnly, AllKeys(26)},
        {"line ends of LF alone, longer than 255 bytes", longLfOnly, longLfOnly.substr(0, 255),
         AllKeys(26)},
        {"a 26 inside the mode line", "eg\032a" + FileOf("", keys), "eg", shifted(26)},
        {"line ends of CR alone",
         [&] {
             std::string file = "ega\r";
             for (uint8_t key : keys) file += std::string(1, static_cast<char>(key)) + "\r";
             return file;
         }(),
         "ega", keys},
        {"a 26 after a key stops the skip in front of it", "ega\r\na\032b\r\nc\r\n", "ega",
         keysFrom({'a', 26, 'c'})},
        {"only one LF after a CR is skipped: a second one is a key", "ega\r\n\n\r\nb\r\n", "ega",
         keysFrom({10, 'b'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kCfg, c.file);
        Settings loaded = Make("stale", AllKeys(99));
        ASSERT_TRUE(Load(loaded));
        EXPECT_EQ(loaded.modeName, c.modeName);
        EXPECT_EQ(KeysOf(loaded), c.keys);
        EXPECT_EQ(ReadFileBytes(kCfg), c.file);  // loading never writes

        // The codec alone, given the bytes one at a time, as a file read across its blocks.
        SettingsDecoder decoder;
        for (char byte : c.file) {
            const uint8_t piece = static_cast<uint8_t>(byte);
            if (!decoder.Feed({&piece, 1})) break;
        }
        const Settings decoded = decoder.Finish();
        EXPECT_EQ(decoded.modeName, c.modeName);
        EXPECT_EQ(KeysOf(decoded), c.keys);
    }
}

// The codec stops asking for bytes once it has all 16 keys: a file read stops there, however
// long the rest of the file.
TEST(SettingsCodec, AsksForNoMoreBytesOnceTheLastKeyIsRead) {
    const std::string file = FileOf("vga", Sequence('a')) + std::string(100000, 'x');
    SettingsDecoder decoder;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const size_t lastKey = 5 + 15 * 3;  // the 16th key's own byte
    EXPECT_TRUE(decoder.Feed({bytes, lastKey}));
    EXPECT_FALSE(decoder.Feed({bytes + lastKey, file.size() - lastKey}));
    EXPECT_EQ(KeysOf(decoder.Finish()), Sequence('a'));
}

TEST_F(SettingsFile, AFileThatCannotBeOpenedLeavesTheRecordAsItWas) {
    const Settings before = Make("kept", Sequence('A'));
    {
        SCOPED_TRACE("no file");
        Settings settings = before;
        EXPECT_FALSE(Load(settings));
        EXPECT_EQ(settings.modeName, before.modeName);
        EXPECT_EQ(KeysOf(settings), KeysOf(before));
        EXPECT_FALSE(fs::exists(kCfg));  // never created
    }
    {
        SCOPED_TRACE("a directory called kormivex.cfg");
        fs::create_directory(kCfg);
        Settings settings = before;
        EXPECT_FALSE(Load(settings));
        EXPECT_EQ(settings.modeName, before.modeName);
        EXPECT_EQ(KeysOf(settings), KeysOf(before));
    }
}

// Only a regular file is a settings file. A FIFO would hold the open for ever, /dev/zero
// would never end the skip of a line: each of these is a file that cannot be opened. (A hang
// here ends the test by its alarm.)
TEST_F(SettingsFile, ANameThatIsNoRegularFileIsAFileThatCannotBeOpened) {
    const Settings before = Make("kept", Sequence('A'));
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo(kSettingsFileName, 0644), 0); }},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", kCfg); }},
        {"a link to /dev/null", [] { fs::create_symlink("/dev/null", kCfg); }},
        {"a socket",
         [] {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, kSettingsFileName);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }},
        {"a link to a FIFO elsewhere",
         [] {
             ASSERT_EQ(mkfifo("elsewhere", 0644), 0);
             fs::create_symlink("elsewhere", kCfg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : DirectoryNames(".")) fs::remove(name);
        c.make();
        Settings settings = before;
        alarm(10);
        EXPECT_FALSE(Load(settings));
        alarm(0);
        EXPECT_EQ(settings.modeName, before.modeName);
        EXPECT_EQ(KeysOf(settings), KeysOf(before));
    }
}

TEST_F(SettingsFile, ASaveReplacesTheWholeOldFileAndLeavesNoOtherFile) {
    WriteFileBytes(kCfg, FileOf(std::string(255, 'o'), AllKeys('o')) + "and more\r\n");
    const KeyList keys = Sequence('0');
    ASSERT_EQ(Save(Make("ega", keys)).status, 0);
    EXPECT_EQ(ReadFileBytes(kCfg), FileOf("ega", keys));
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kCfg});
}

TEST_F(SettingsFile, ASaveOverADirectoryFailsWithAccessDenied) {
    fs::create_directory(kCfg);
    WriteFileBytes(fs::path(kCfg) / "inside", "untouched");
    HeadlessRun run = Save(Make("ega", Sequence('a')));
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.standardOutput, "Runtime error 005 at writing kormivex.cfg.\n");
    EXPECT_TRUE(fs::is_directory(kCfg));
    EXPECT_EQ(DirectoryNames(kCfg), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadFileBytes(fs::path(kCfg) / "inside"), "untouched");
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kCfg});
}

// Lowers the largest file size this process may write for its lifetime, and ignores the
// signal that going past it raises, so a write fails with EFBIG instead.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    bool IsSet() const { return set_; }

  private:
    struct rlimit old_ {};
    bool set_ = false;
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(SettingsFile, ASaveThatRunsOutOfRoomKeepsTheOldFile) {
    const std::string old = FileOf("vga", Sequence('A'));
    for (rlim_t room : {rlim_t{20}, rlim_t{0}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        WriteFileBytes(kCfg, old);
        HeadlessRun run;
        {
            FileSizeLimit limit(room);
            ASSERT_TRUE(limit.IsSet());
            run = Save(Make("800", Sequence('a')));
        }
        EXPECT_EQ(run.status, 101);
        EXPECT_EQ(run.standardOutput, kSaveError);
        EXPECT_EQ(ReadFileBytes(kCfg), old);
        EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kCfg});
    }
}

// A whole program run in a child process, as uid and gid 65534 when `asNobody` (and this
// process is root, who may write anywhere): its exit status and its report.
struct ChildRun {
    int status = 0;
    std::string output;
};
constexpr int kCannotDropRoot = 77;

ChildRun RunInChild(const std::function<void(Dos&)>& body, bool asNobody) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(pipeEnds[0]);
        if (asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(kCannotDropRoot);
        HeadlessRun run = RunHeadless(body, "");
        ssize_t written = write(pipeEnds[1], run.standardOutput.data(), run.standardOutput.size());
        _exit(written < 0 ? 99 : run.status);
    }
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, n);
    close(pipeEnds[0]);
    int waitStatus = 0;
    if (waitpid(child, &waitStatus, 0) != child || !WIFEXITED(waitStatus))
        throw std::runtime_error("the child did not exit");
    run.status = WEXITSTATUS(waitStatus);
    return run;
}

// In a directory the program may not write to, nothing can be created, and the file (root's)
// cannot be rewritten in place either: access denied, and the old file stays.
TEST_F(SettingsFile, ASaveWhereNeitherTheDirectoryNorTheFileMayBeWrittenFailsWithAccessDenied) {
    const std::string old = FileOf("ega", Sequence('A'));
    WriteFileBytes(kCfg, old);
    ASSERT_EQ(chmod(".", 0555), 0);
    const ChildRun run =
        RunInChild([](Dos& dos) { SaveSettings(Make("800", Sequence('a')), dos); }, true);
    chmod(".", 0755);
    if (run.status == kCannotDropRoot) GTEST_SKIP() << "cannot give up root";

    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.output, "Runtime error 005 at writing kormivex.cfg.\n");
    EXPECT_EQ(ReadFileBytes(kCfg), old);
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{kCfg});
}

struct stat StatOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
    return info;
}

// A save that must rewrite the file in place, over an old file longer than the new one,
// leaves exactly the new bytes, with the file's names and owner as they were. The cases that
// need a saver who is not root run as uid 65534.
TEST_F(SettingsFile, ASaveInPlaceOverALongerFileLeavesExactlyTheNewBytes) {
    const std::string old = FileOf(std::string(200, 'o'), AllKeys('o')) + "and a tail\r\n";
    const Settings saved = Make("ega", Sequence('a'));
    const std::string expected =
        "ega\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n"
        "l\r\nm\r\nn\r\no\r\np\r\n";
    struct Case {
        const char* what;
        bool asNobody;
        std::function<void()> arrange;  // the old file is in place already
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"the file has another hard link", false,
         [] {
             fs::create_directory("other");
             fs::create_hard_link(kCfg, "other/keep.cfg");
         },
         [] { fs::remove_all("other"); }},
        {"the folder cannot be written by the saver, the file can", true,
         [] {
             ASSERT_EQ(chown(kSettingsFileName, 65534, 65534), 0);
             ASSERT_EQ(chmod(".", 0555), 0);
         },
         [] { chmod(".", 0755); }},
        {"another owner's file, which the saver may write but not give to a new file", true,
         [] {
             ASSERT_EQ(chown(".", 65534, 65534), 0);
             ASSERT_EQ(chmod(kSettingsFileName, 0666), 0);
         },
         [] { chown(".", 0, 0); }},
    };
    if (geteuid() != 0) GTEST_SKIP() << "arranging the other owners needs root";
    ASSERT_EQ(chmod(".", 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(kCfg, old);
        chmod(kSettingsFileName, 0644);
        c.arrange();
        const struct stat before = StatOf(kCfg);
        const ChildRun run = RunInChild([&](Dos& dos) { SaveSettings(saved, dos); }, c.asNobody);
        ASSERT_NE(run.status, kCannotDropRoot);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(ReadFileBytes(kCfg), expected);
        const struct stat after = StatOf(kCfg);
        EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, rewritten
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (fs::exists("other/keep.cfg")) {
            EXPECT_EQ(ReadFileBytes("other/keep.cfg"), expected);
        }
        c.undo();
        fs::remove(kCfg);
    }
}

// Root saving a file of another owner whose group is not the owner's own: the new file gets
// the owner and the group each as they were, and the mode.
TEST_F(SettingsFile, ASaveKeepsTheOwnerAndTheGroupEachAsTheyWere) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to others needs root";
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {{65534, 0, 0640}, {0, 65534, 0604}, {65534, 100, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.owner << ":" << c.group);
        WriteFileBytes(kCfg, FileOf("vga", Sequence('A')));
        ASSERT_EQ(chown(kSettingsFileName, c.owner, c.group), 0);
        ASSERT_EQ(chmod(kSettingsFileName, c.mode), 0);
        ASSERT_EQ(Save(Make("ega", Sequence('a'))).status, 0);
        const struct stat after = StatOf(kCfg);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadFileBytes(kCfg), FileOf("ega", Sequence('a')));
    }
}

// A first save makes the file with the mode a new file gets under the umask: under the usual
// 022 other users can read it (checked as uid 65534, since root reads any file).
TEST_F(SettingsFile, AFirstSaveMakesAFileOfTheUmasksMode) {
    struct Case {
        mode_t umask;
        mode_t mode;
        bool othersRead;
    };
    const Case cases[] = {{022, 0644, true}, {077, 0600, false}, {002, 0664, true}};
    ASSERT_EQ(chmod(".", 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask);
        fs::remove(kCfg);
        const mode_t previous = umask(c.umask);
        const HeadlessRun run = Save(Make("ega", Sequence('a')));
        umask(previous);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(StatOf(kCfg).st_mode & 07777, c.mode);
        if (geteuid() != 0) continue;
        const ChildRun read = RunInChild(
            [](Dos& dos) {
                Settings settings;
                if (!LoadSettings(settings, dos)) dos.RunError(2, "the test's load");
            },
            true);
        ASSERT_NE(read.status, kCannotDropRoot);
        EXPECT_EQ(read.status == 0, c.othersRead) << read.output;
    }
}

// A save removes what a killed save left in the folder, told by its name, and nothing else:
// not a user's own file of a name like it, not one with another link, nor anything but a
// regular file.
TEST_F(SettingsFile, ASaveRemovesOnlyWhatAKilledSaveLeft) {
    const std::string leftover = ".kormivex.cfg.kx-unfinished-save-Ab12Cd";
    WriteFileBytes(kCfg, FileOf("vga", Sequence('A')));
    WriteFileBytes(leftover, FileOf("vga", Sequence('a')));
    WriteFileBytes(".kormivex.cfg.kx-unfinished-save-Zz99zz", "");
    const std::vector<std::string> kept = {
        ".kormivex.cfg.backup",                    // a user's own copy: six letters too
        ".kormivex.cfg.123456",                    //
        ".kormivex.cfg.kx-unfinished-save-Ab12C",  // one letter short
        ".kormivex.cfg.kx-unfinished-save-Ab12Cde",
        ".kormivex.cfg.kx-unfinished-save-Ab-2Cd",
        ".other.cfg.kx-unfinished-save-Ab12Cd",
        "kormivex.cfg.kx-unfinished-save-Ab12Cd",
    };
    for (const std::string& name : kept) WriteFileBytes(name, "the user's " + name);
    // Named as a save names its own, but with another name as well, or no regular file.
    WriteFileBytes("linked", "the user's linked");
    fs::create_hard_link("linked", ".kormivex.cfg.kx-unfinished-save-Linked");
    fs::create_directory(".kormivex.cfg.kx-unfinished-save-Folder");
    fs::create_symlink("linked", ".kormivex.cfg.kx-unfinished-save-Symlnk");

    ASSERT_EQ(Save(Make("ega", Sequence('a'))).status, 0);
    EXPECT_EQ(ReadFileBytes(kCfg), FileOf("ega", Sequence('a')));
    std::vector<std::string> expected = kept;
    for (const char* name :
         {"kormivex.cfg", "linked", ".kormivex.cfg.kx-unfinished-save-Linked",
          ".kormivex.cfg.kx-unfinished-save-Folder", ".kormivex.cfg.kx-unfinished-save-Symlnk"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames("."), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadFileBytes(name), "the user's " + name);
    EXPECT_EQ(ReadFileBytes("linked"), "the user's linked");
}

// Two editors saving again and again a file that each must rewrite in place (it has a hard
// link in each one's folder), while a program reads it: every read, by the programs' own
// reading, gives the whole of one save or of the other, and so does the file at the end.
TEST_F(SettingsFile, ConcurrentSavesInPlaceAndAReaderSeeOnlyWholeFiles) {
    constexpr int kSavesEach = 400;
    const Settings first = Make(std::string(120, 'F'), AllKeys('f'));
    const Settings second = Make("ega", Sequence('a'));
    const std::string firstFile = FileOf(first.modeName, AllKeys('f'));
    const std::string secondFile = FileOf("ega", Sequence('a'));
    fs::create_directory("one");
    fs::create_directory("two");
    WriteFileBytes("one/kormivex.cfg", secondFile);
    fs::create_hard_link("one/kormivex.cfg", "two/kormivex.cfg");

    auto startSaver = [&](const char* folder, const Settings& settings) {
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder) != 0) _exit(98);
            for (int round = 0; round < kSavesEach; ++round) {
                HeadlessRun run = RunHeadless([&](Dos& dos) { SaveSettings(settings, dos); }, "");
                if (run.status != 0) _exit(run.status);
            }
            _exit(0);
        }
        return child;
    };
    std::vector<pid_t> savers = {startSaver("one", first), startSaver("two", second)};
    ASSERT_GT(savers[0], 0);
    ASSERT_GT(savers[1], 0);

    // The reader goes on until both savers are done, alternating a reading of the whole file
    // outside a program (as the window's entry reads it) with LoadSettings.
    int reads = 0, torn = 0;
    std::string tornExample;
    std::vector<int> statuses;
    ASSERT_EQ(chdir("one"), 0);
    while (statuses.size() < savers.size()) {
        ++reads;
        if (reads % 2) {
            std::string bytes;
            const Expected<bool> readable =
                ReadRegularFileOutside(kSettingsFileName, [&](auto block) {
                    bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
                    return true;
                });
            const bool read = readable && *readable;
            if (!read || (bytes != firstFile && bytes != secondFile)) {
                ++torn;
                tornExample = read ? bytes : "(unreadable)";
            }
        } else {
            Settings loaded;
            HeadlessRun run = RunHeadless([&](Dos& dos) { LoadSettings(loaded, dos); }, "");
            const bool whole =
                run.status == 0 &&
                ((loaded.modeName == first.modeName && KeysOf(loaded) == KeysOf(first)) ||
                 (loaded.modeName == second.modeName && KeysOf(loaded) == KeysOf(second)));
            if (!whole) {
                ++torn;
                tornExample = "loaded mode " + loaded.modeName;
            }
        }
        for (pid_t& saver : savers) {
            int waitStatus = 0;
            if (saver > 0 && waitpid(saver, &waitStatus, WNOHANG) == saver) {
                statuses.push_back(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1);
                saver = 0;
            }
        }
    }
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; one: " << tornExample;
    const std::optional<std::string> end = ReadFileBytes("one/kormivex.cfg");
    EXPECT_TRUE(end == firstFile || end == secondFile) << end.value_or("(none)");
    EXPECT_EQ(ReadFileBytes("two/kormivex.cfg"), end);
    EXPECT_EQ(DirectoryNames("one"), std::vector<std::string>{kCfg});
    EXPECT_EQ(DirectoryNames("two"), std::vector<std::string>{kCfg});
}

// A save in place truncates the file only once it holds the file's lock: while another rewrite
// in place holds it, the save waits and the file stays whole; it goes on when the lock goes.
TEST_F(SettingsFile, ASaveInPlaceWaitsForAnotherRewritesLock) {
    const std::string oldFile = FileOf("vga", Sequence('A'));
    WriteFileBytes(kCfg, oldFile);
    fs::create_hard_link(kCfg, "other-name.cfg");  // so the save must rewrite in place
    const int held = open(kCfg.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    WaitForFileLock(held, FileLockKind::Rewriting);

    const pid_t saver = fork();
    if (saver == 0) {
        close(held);  // the lock stays the parent's alone
        HeadlessRun run =
            RunHeadless([](Dos& dos) { SaveSettings(Make("ega", Sequence('a')), dos); }, "");
        _exit(run.status);
    }
    ASSERT_GT(saver, 0);
    // However long it is given, the save cannot touch the file while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int waitStatus = 0;
    EXPECT_EQ(waitpid(saver, &waitStatus, WNOHANG), 0) << "the save did not wait for the lock";
    std::ostringstream now;  // read past the lock, which this process holds
    now << std::ifstream(kCfg, std::ios::binary).rdbuf();
    EXPECT_EQ(now.str(), oldFile);
    close(held);
    ASSERT_EQ(waitpid(saver, &waitStatus, 0), saver);
    EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
    EXPECT_EQ(ReadFileBytes(kCfg), FileOf("ega", Sequence('a')));
    EXPECT_EQ(ReadFileBytes("other-name.cfg"), FileOf("ega", Sequence('a')));
}

// A file that opens but cannot be read ends the program with the run-time error report; it
// is not taken for a missing file. /proc/self/mem opens, and reading its first byte fails with
// an I/O error: error 161, a device read fault. Whether it does on this machine is asked of
// the kernel first, without the code under test.
TEST_F(SettingsFile, AReadErrorAfterTheOpenEndsTheProgram) {
    {
        const int fd = open("/proc/self/mem", O_RDONLY);
        if (fd < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
        char byte;
        const bool readFails = read(fd, &byte, 1) < 0 && errno == EIO;
        close(fd);
        if (!readFails) GTEST_SKIP() << "reading /proc/self/mem gives no I/O error here";
    }
    fs::create_symlink("/proc/self/mem", kCfg);
    Settings settings = Make("kept", Sequence('A'));
    bool returned = false;
    HeadlessRun run = RunHeadless(
        [&](Dos& dos) {
            LoadSettings(settings, dos);
            returned = true;
        },
        "");
    EXPECT_FALSE(returned);
    EXPECT_EQ(run.status, 161);
    EXPECT_EQ(run.standardOutput, "Runtime error 161 at reading kormivex.cfg.\n");
}

// A machine that keeps its files in a storage of its own (the web page's), which refuses them.
class RefusingStorage : public HeadlessMachine {
  public:
    using HeadlessMachine::HeadlessMachine;
    int KeepFiles() override {
        ++asked;
        return ENOSPC;
    }
    int asked = 0;
};

void SaveEgaSettings(Dos& dos) {
    Settings settings;
    settings.modeName = "ega";
    SaveSettings(settings, dos);
    dos.WriteLn("went on");
}

TEST_F(SettingsFile, AStorageThatRefusesTheFileEndsTheSaveInItsRunTimeError) {
    RefusingStorage machine{HeadlessOptions{}};
    std::ostringstream standardOutput;
    EXPECT_EQ(RunProgram(machine, standardOutput, SaveEgaSettings), 101);
    EXPECT_EQ(machine.asked, 1);
    EXPECT_EQ(standardOutput.str(), kSaveError);
    EXPECT_EQ(Row(machine.video.text, 0), "");
}

// The error numbers of the failures a save can meet.
TEST(DosErrorNumbers, OfAFailedWrite) {
    struct Case {
        int error;
        int dosError;
    };
    const Case cases[] = {
        {ENOSPC, 101}, {EFBIG, 101}, {EDQUOT, 101}, {EACCES, 5},
        {EPERM, 5},    {EISDIR, 5},  {EROFS, 150},  {ENOENT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        EXPECT_EQ(DosErrorFromErrno(c.error, true), c.dosError);
    }
}

}  // namespace
