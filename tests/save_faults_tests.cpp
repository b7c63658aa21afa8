// Saves of kormivex.cfg that fail or are cut short, in whole kxcfg runs: the disk fills up,
// the directory cannot be written for a reason that stops root too, the break key comes, or
// the process is killed. Each run is a child process, so a limit, a mount or a kill stays
// in it. Whatever happens, kormivex.cfg is the old file or a complete new one; a temporary
// file is left behind only by a kill, which no program can answer, on a file system without
// unnamed files; the next start goes on as if it were not there, and the next save removes it.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/program.h"
#include "editor/editor.h"
#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "machines/headless/screen_record.h"
#include "pc/scripts/key_script.h"
#include "settings/settings.h"
#include "tests/support/headless_run.h"

namespace fs = std::filesystem;

// ---- Points inside SaveSettings ------------------------------------------------------------
// The save's own calls to lstat, fchmod and fsync are taken over here (this executable's
// definitions come before the C library's), so a test can act at the moment the save starts,
// once its temporary file exists and is empty, and once it holds all the new bytes. Its calls
// that make the temporary file are taken over too, so a test can also give it a file system
// that has no unnamed files.

namespace {

enum class SavePoint { Starts, TempFileEmpty, TempFileWritten };

// What to do at one point of the next save; cleared once done.
std::optional<SavePoint> faultPoint;
std::function<void()> fault;
// Set by a fault that only the save's own call that makes the temporary file is to meet
// (or, later, its call at that point): undone right after it. (With no file descriptor left
// at all, the sanitizers' own checks fail.)
std::function<void()> undoFault;
// As on a file system without O_TMPFILE: the save then makes a named temporary file.
bool noUnnamedFiles = false;

void ReachPoint(SavePoint point) {
    if (faultPoint != point) return;
    faultPoint.reset();
    std::function<void()> act = std::move(fault);
    act();
}

// Gives back what the save's call returned, once the fault is undone, with its errno.
int AfterCall(int result) {
    if (undoFault) {
        const int error = errno;
        std::function<void()> undo = std::move(undoFault);
        undoFault = nullptr;
        undo();
        errno = error;
    }
    return result;
}

template <class Function>
Function* Real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int lstat(const char* path, struct stat* info) {
    static auto* real = Real<int(const char*, struct stat*)>("lstat");
    ReachPoint(SavePoint::Starts);
    return real(path, info);
}

extern "C" int open(const char* path, int flags, ...) {
    static auto* real = Real<int(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if ((flags & O_TMPFILE) != O_TMPFILE) return real(path, flags, mode);
    if (noUnnamedFiles) return AfterCall((errno = EOPNOTSUPP, -1));
    return AfterCall(real(path, flags, mode));
}

extern "C" int mkostemp(char* pattern, int flags) {
    static auto* real = Real<int(char*, int)>("mkostemp");
    return AfterCall(real(pattern, flags));
}

extern "C" int fchmod(int fd, mode_t mode) {
    static auto* real = Real<int(int, mode_t)>("fchmod");
    ReachPoint(SavePoint::TempFileEmpty);
    return AfterCall(real(fd, mode));
}

extern "C" int fsync(int fd) {
    static auto* real = Real<int(int)>("fsync");
    ReachPoint(SavePoint::TempFileWritten);
    return AfterCall(real(fd));
}

namespace {

using KeyList = std::array<uint8_t, 16>;

constexpr KeyList kOldKeys = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                              'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
constexpr KeyList kNewKeys = {'w', 'd', 's', 'a', 'E', 'F', 'G', 'H',
                              'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
// kxcfg loads the old file, takes new keys for player 1 and saves.
constexpr const char* kEditAndSave = "'1' enter 'wdsa' '0' enter";

const std::string kOldFile = SettingsFileBytes("vga", kOldKeys);
const std::string kNewFile = SettingsFileBytes("vga", kNewKeys);
const std::string kCfg = kSettingsFileName;
constexpr const char* kGameDir = "game";

// How a child's run ended.
struct ChildEnd {
    std::optional<int> status;  // the exit status, when it exited
    int signal = 0;             // the signal that ended it, when one did
    std::string report;         // the program's standard output
    std::string lastRow;        // the row above the cursor at the end (^C after a break)
};

constexpr int kCannotArrangeFault = 77;

Machine* runningMachine = nullptr;

// Runs kxcfg in a child process, in the directory `kGameDir`, with `act` done at `point` of
// its save. `prepare` runs in the child first; it exits with kCannotArrangeFault when the
// fault cannot be arranged on this machine.
ChildEnd RunKxcfgInChild(
    std::string_view keyScript, SavePoint point, std::function<void()> act,
    std::function<void()> prepare = [] {}) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(pipeEnds[0]);
        prepare();
        if (chdir(kGameDir) != 0) _exit(kCannotArrangeFault);
        faultPoint = point;
        fault = std::move(act);
        HeadlessOptions options;
        options.keys = ParseKeyScript(keyScript);
        HeadlessMachine machine(std::move(options));
        runningMachine = &machine;
        std::ostringstream standardOutput;
        int status = RunProgram(machine, standardOutput, KxcfgMain);
        const TextScreen& screen = machine.video.text;
        std::string message = standardOutput.str() + '\0';
        if (screen.CursorRow() > 0) message += ScreenRow(screen, screen.CursorRow() - 1);
        ssize_t written = write(pipeEnds[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? status : 99);
    }
    close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(pipeEnds[0]);
    int waitStatus = 0;
    if (waitpid(child, &waitStatus, 0) != child) throw std::runtime_error("waitpid");

    ChildEnd end;
    if (WIFEXITED(waitStatus)) end.status = WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) end.signal = WTERMSIG(waitStatus);
    size_t split = message.find('\0');
    end.report = message.substr(0, split);
    if (split != std::string::npos) end.lastRow = message.substr(split + 1);
    return end;
}

std::vector<std::string> TemporaryFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : DirectoryNames(dir))
        if (name != kCfg) names.push_back(name);
    return names;
}

// ---- Faults done in the child --------------------------------------------------------------

// The largest file this process may write becomes `bytes`; going past it fails with EFBIG
// instead of raising SIGXFSZ.
void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kCannotArrangeFault);
}

// Every file descriptor the process may have is in use, for the save's next call.
void UseUpFileDescriptors() {
    int lowestFree = dup(0);
    if (lowestFree < 0) _exit(kCannotArrangeFault);
    close(lowestFree);
    struct rlimit old;
    getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit limit = old;
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(kCannotArrangeFault);
    undoFault = [old] { setrlimit(RLIMIT_NOFILE, &old); };
}

// The program's directory is taken away while it runs: its kormivex.cfg moved out first
// (a directory must be empty to go), then the directory itself.
void RemoveProgramDirectory() {
    if (rename(kSettingsFileName, "../kept.cfg") != 0 || rmdir("../game") != 0)
        _exit(kCannotArrangeFault);
}

// The game directory becomes its own mount point, in a mount namespace of this process
// alone, so that it can be made read-only later.
void MountGameDirectoryAlone() {
    const std::string path = fs::absolute(kGameDir).string();
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        _exit(kCannotArrangeFault);
}

void MakeGameDirectoryReadOnly() {
    const std::string path = fs::current_path().string();
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        _exit(kCannotArrangeFault);
}

// The immutable attribute: no one, root included, may add or remove a name in the directory.
bool SetImmutable(const char* dir, bool on) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// ---- The cases -----------------------------------------------------------------------------

enum class Left { OldFile, NewFile };

struct FaultCase {
    const char* name;
    SavePoint point;
    std::function<void()> act;
    std::function<void()> prepare;
    std::optional<int> status;  // none: the process was killed
    const char* report;
    Left file;
    int temporaryFiles;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase kFaultCases[] = {
    // The disk fills up: the file size limit stops the temporary file one byte short.
    {"DiskFullOneByteShort", SavePoint::Starts, [] { LimitFileSize(kNewFile.size() - 1); }, [] {},
     101, "Runtime error 101 at writing kormivex.cfg.\n", Left::OldFile, 0},
    // No file descriptor is left for the temporary file.
    {"TooManyOpenFiles", SavePoint::Starts, UseUpFileDescriptors, [] {}, 4,
     "Runtime error 004 at writing kormivex.cfg.\n", Left::OldFile, 0},
    // The directory is on a file system mounted read-only.
    {"ReadOnlyFileSystem", SavePoint::Starts, MakeGameDirectoryReadOnly, MountGameDirectoryAlone,
     150, "Runtime error 150 at writing kormivex.cfg.\n", Left::OldFile, 0},
    // The directory is immutable (chattr +i): no new name can go there, so the file is
    // rewritten in place.
    {"ImmutableDirectory", SavePoint::Starts,
     [] {
         if (!SetImmutable(".", true)) _exit(kCannotArrangeFault);
     },
     [] {}, 0, "", Left::NewFile, 0},
    // The break key during the save: the save goes through, then the program ends with the
    // break as at any other point where the console looks for it.
    {"BreakKeyWhileSaving", SavePoint::TempFileWritten,
     [] { runningMachine->keyboard.NoteBreak(); }, [] {}, 255, "", Left::NewFile, 0},
    // Killed once the temporary file exists and before it holds anything: an unnamed one
    // goes with the process.
    {"KilledWithTheTemporaryFileEmpty", SavePoint::TempFileEmpty, [] { raise(SIGKILL); }, [] {},
     std::nullopt, "", Left::OldFile, 0},
    // Killed once the temporary file holds every byte, before it replaces the old one.
    {"KilledWithTheTemporaryFileWritten", SavePoint::TempFileWritten, [] { raise(SIGKILL); }, [] {},
     std::nullopt, "", Left::OldFile, 0},
    // The same kills where the file system has no unnamed files: the named temporary file
    // stays.
    {"KilledWithTheNamedTemporaryFileEmpty", SavePoint::TempFileEmpty, [] { raise(SIGKILL); },
     [] { noUnnamedFiles = true; }, std::nullopt, "", Left::OldFile, 1},
    {"KilledWithTheNamedTemporaryFileWritten", SavePoint::TempFileWritten, [] { raise(SIGKILL); },
     [] { noUnnamedFiles = true; }, std::nullopt, "", Left::OldFile, 1},
    // No unnamed files, and the disk fills up: the named temporary file goes again.
    {"NamedTemporaryFileDiskFull", SavePoint::Starts, [] { LimitFileSize(kNewFile.size() - 1); },
     [] { noUnnamedFiles = true; }, 101, "Runtime error 101 at writing kormivex.cfg.\n",
     Left::OldFile, 0},
};

class SaveFault : public ::testing::TestWithParam<FaultCase> {
  protected:
    void SetUp() override {
        fs::create_directory(kGameDir);
        WriteFileBytes(fs::path(kGameDir) / kCfg, kOldFile);
    }
    void TearDown() override { SetImmutable(kGameDir, false); }

    TempDirGuard dir_;
};

TEST_P(SaveFault, LeavesTheOldFileOrACompleteNewOne) {
    const FaultCase& c = GetParam();
    ChildEnd end = RunKxcfgInChild(kEditAndSave, c.point, c.act, c.prepare);
    if (end.status == kCannotArrangeFault) GTEST_SKIP() << "this machine cannot arrange the fault";

    if (c.status) {
        EXPECT_EQ(end.status, c.status);
    } else {
        EXPECT_EQ(end.signal, SIGKILL);
    }
    EXPECT_EQ(end.report, c.report);
    if (c.status == 255) {
        EXPECT_EQ(end.lastRow, "^C");
    }

    const fs::path game = kGameDir;
    EXPECT_EQ(ReadFileBytes(game / kCfg), c.file == Left::OldFile ? kOldFile : kNewFile);
    std::vector<std::string> temporary = TemporaryFiles(game);
    ASSERT_EQ(temporary.size(), static_cast<size_t>(c.temporaryFiles));
    if (c.temporaryFiles == 0) return;

    // A kill leaves the temporary file, named as the save names its own.
    EXPECT_TRUE(temporary[0].starts_with(".kormivex.cfg.kx-unfinished-save-")) << temporary[0];
    const std::string stale = *ReadFileBytes(game / temporary[0]);
    EXPECT_TRUE(stale.empty() || stale == kNewFile);

    // The next save removes it, as it removes whatever a killed save left, and replaces
    // kormivex.cfg...
    ChildEnd next = RunKxcfgInChild("'2' enter 'ijkl' '0' enter", SavePoint::Starts, [] {});
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.report, "");
    KeyList nextKeys = kOldKeys;
    for (int i = 0; i < 4; ++i) nextKeys[4 + i] = static_cast<uint8_t>("ijkl"[i]);
    EXPECT_EQ(ReadFileBytes(game / kCfg), SettingsFileBytes("vga", nextKeys));
    EXPECT_EQ(TemporaryFiles(game), std::vector<std::string>{});

    // ...and the game starts on it: it finds the file, tests the speed and asks for players.
    fs::current_path(game);
    HeadlessRun start = RunHeadless(KormivexMain, "'0' enter");
    EXPECT_EQ(start.status, 0);
    EXPECT_NE(Row(start.screen, 0).find("KORMIVEX 2.99"), std::string::npos)
        << Row(start.screen, 0);
}

INSTANTIATE_TEST_SUITE_P(Causes, SaveFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The directory itself vanishes while the editor runs: nothing can be created in it, and
// nothing is created anywhere else.
TEST(SaveFaultDirectoryGone, EndsWithFileNotFoundAndWritesNothingElsewhere) {
    TempDirGuard dir;
    fs::create_directory(kGameDir);
    WriteFileBytes(fs::path(kGameDir) / kCfg, kOldFile);

    ChildEnd end = RunKxcfgInChild(kEditAndSave, SavePoint::Starts, RemoveProgramDirectory);
    ASSERT_NE(end.status, kCannotArrangeFault);
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.report, "Runtime error 002 at writing kormivex.cfg.\n");
    EXPECT_EQ(DirectoryNames("."), std::vector<std::string>{"kept.cfg"});
    EXPECT_EQ(ReadFileBytes("kept.cfg"), kOldFile);
}

}  // namespace
