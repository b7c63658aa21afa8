// kormivex.cfg read once before the program starts, by every host (the window, kxsim, the page):
// as the game reads it, stopping where the game stops, within a bound for files that never
// end; what the game cannot open is no file; a network game's Start carries the game's bytes
// within the message's bound. kxsim's host and the window's follow that one rule at a relay.

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entries/window/window_host.h"
#include "net/messages.h"
#include "settings/settings_once.h"
#include "tests/support/headless_run.h"
#include "tests/support/relay_process.h"

#ifndef KXSIM_PATH
#error "KXSIM_PATH must name the kxsim binary"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "kormivex.cfg";
const std::string kKeys =
    "w\r\nd\r\ns\r\na\r\nH\r\nM\r\nP\r\nK\r\ni\r\nl\r\nk\r\nj\r\n8\r\n6\r\n5\r\n4";
// What the game reads of a file of mode vga and those keys: up to the last key.
const std::string kGameBytes = "vga\r\n" + kKeys;
const std::string kGameKeys = "wdsaHMPKilkj8654";

// A file the game reads `modeLine` and kKeys of, and then more it never reads.
std::string FileOf(const std::string& modeLine) { return modeLine + "\r\n" + kKeys + "\r\nmore"; }

// A settings file of the current folder, and what every host makes of it: the Start's settings
// (or the refusal to host) and its remote players' keys.
struct FileCase {
    const char* what;
    std::function<void()> make;
    std::string start;
    std::string keys;            // each key's character, '.' for none; empty when refused
    bool onlyRootReads = false;  // read as the user nobody
};

const std::string kNoFile = "no settings";
const std::string kNoKeys(16, '.');

std::vector<FileCase> Cases() {
    const std::string longest(net::kMaxSettingsBytes - kKeys.size() - 2, 'm');
    return {
        {"no file", [] {}, kNoFile, kNoKeys},
        {"a FIFO", [] { ASSERT_EQ(mkfifo(kName, 0644), 0); }, kNoFile, kNoKeys},
        {"a directory", [] { ASSERT_EQ(mkdir(kName, 0755), 0); }, kNoFile, kNoKeys},
        {"a device", [] { ASSERT_EQ(symlink("/dev/zero", kName), 0); }, kNoFile, kNoKeys},
        {"a file only root may read",
         [] {
             WriteFileBytes(kName, kGameBytes);
             ASSERT_EQ(chmod(kName, 0), 0);
         },
         kNoFile, kNoKeys, true},
        {"a read that fails once open", [] { ASSERT_EQ(symlink("/proc/self/mem", kName), 0); },
         "refused: cannot read kormivex.cfg: Input/output error", ""},
        {"bytes after what the game reads", [] { WriteFileBytes(kName, FileOf("vga")); },
         "settings " + kGameBytes, kGameKeys},
        {"as many bytes as a Start carries", [=] { WriteFileBytes(kName, FileOf(longest)); },
         "settings " + longest + "\r\n" + kKeys, kGameKeys},
        {"a byte more than a Start carries", [=] { WriteFileBytes(kName, FileOf(longest + "m")); },
         "refused: kormivex.cfg is longer than a settings file (305 bytes)", ""},
    };
}

std::string StartText(const std::optional<std::vector<uint8_t>>& settings) {
    return settings ? "settings " + std::string(settings->begin(), settings->end()) : kNoFile;
}

std::string KeysText(const SteeringKeys& keys) {
    std::string text;
    for (int player = 1; player <= 4; ++player)
        for (int direction = Up; direction <= Left; ++direction)
            text += keys[player][direction] ? static_cast<char>(keys[player][direction]) : '.';
    return text;
}

// A child process that first becomes the user nobody when `asNobody` (to whom a file of mode
// 0 is unreadable, as it is not to root), runs `body` with the write end of a pipe, and ends.
// The pipe's read end is returned; `pid` is the child's.
int StartChild(bool asNobody, const std::function<void(int answer)>& body, pid_t& pid) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    pid = fork();
    if (pid == 0) {
        close(ends[0]);
        if (asNobody && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                         setresuid(65534, 65534, 65534) != 0))
            _exit(125);
        body(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    return ends[0];
}

void WriteAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// What comes from `fd` until its end or `until`.
std::string ReadUntil(int fd, char until = '\0') {
    std::string text;
    char byte;
    while (read(fd, &byte, 1) == 1 && (until == '\0' || byte != until)) text += byte;
    return text;
}

// Runs `what` as the user nobody where the test runs as root, else here.
std::string AsReader(bool nobody, const std::function<std::string()>& what) {
    if (!nobody || geteuid() != 0) return what();
    pid_t child;
    const int answer = StartChild(
        true, [&](int out) { WriteAll(out, what()); }, child);
    const std::string text = ReadUntil(answer);
    close(answer);
    waitpid(child, nullptr, 0);
    return text;
}

TEST(ReadSettingsOnce, CountsWhatTheGameCannotOpenAsNoFileAndHostsTheBytesTheGameReads) {
    for (const FileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempDirGuard dir;
        fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
        c.make();
        const std::string found = AsReader(c.onlyRootReads, [] {
            const Expected<HostedSettings> hosted =
                ReadSettingsOnce().ForHost(net::kMaxSettingsBytes);
            if (!hosted) return "refused: " + hosted.error() + " | ";
            return StartText(hosted->bytes) + " | " + KeysText(hosted->keys);
        });
        EXPECT_EQ(found, c.start + " | " + c.keys);
    }
}

TEST(ReadSettingsOnce, StopsWhereTheGameStopsAndShowsThoseBytes) {
    TempDirGuard dir;
    WriteFileBytes(kName, kGameBytes + "\r\n");
    // Far past the last key line, which the game never reads.
    ASSERT_EQ(truncate(kName, 3ll << 30), 0);
    const SettingsOnce once = ReadSettingsOnce();
    ASSERT_TRUE(once.settings);
    EXPECT_EQ(once.settings->modeName, "vga");
    EXPECT_EQ(once.settings->keys[4][4], '4');
    EXPECT_EQ(once.bytes, kGameBytes);
    EXPECT_LT(once.bytesRead, 1u << 20);
    EXPECT_FALSE(once.readCut);
}

TEST(ReadSettingsOnce, ALongFileGivesItsSettingsWithoutItsBytes) {
    TempDirGuard dir;
    WriteFileBytes(kName, "ega\r\n" + std::string(kSettingsShownMax, '-') + "\r\n" + kKeys);
    const SettingsOnce once = ReadSettingsOnce();
    ASSERT_TRUE(once.settings);
    EXPECT_EQ(once.settings->keys[1][Up], '-');  // the long line is player 1's Up
    EXPECT_EQ(once.settings->keys[1][Up + 1], 'w');
    EXPECT_FALSE(once.bytes);
    EXPECT_FALSE(once.readCut);
    EXPECT_FALSE(once.ForHost(net::kMaxSettingsBytes));
}

// A per-user folder's first settings, hosted before the folder is made: SettingsOnceOf its
// bytes is what reading a file of them gives, from any path, once it is made.
TEST(SettingsOnceOf, IsWhatReadingAFileOfThoseBytesGives) {
    for (const std::string& bytes :
         {kGameBytes, kGameBytes + "\r\nnever read", std::string("ega\r\nw\r\nd")}) {
        SCOPED_TRACE(bytes);
        TempDirGuard dir;
        fs::create_directory("elsewhere");
        const std::string path = std::string("elsewhere/") + kName;
        WriteFileBytes(path, bytes);
        const SettingsOnce read = ReadSettingsOnce(kSettingsReadMax, path);
        const SettingsOnce made = SettingsOnceOf(bytes);
        ASSERT_TRUE(read.settings);
        ASSERT_TRUE(made.settings);
        EXPECT_EQ(made.bytes, read.bytes);
        EXPECT_EQ(made.bytesRead, read.bytesRead);
        const Expected<HostedSettings> readHosted = read.ForHost(net::kMaxSettingsBytes);
        const Expected<HostedSettings> madeHosted = made.ForHost(net::kMaxSettingsBytes);
        ASSERT_TRUE(readHosted);
        ASSERT_TRUE(madeHosted);
        EXPECT_EQ(StartText(madeHosted->bytes), StartText(readHosted->bytes));
        EXPECT_EQ(KeysText(madeHosted->keys), KeysText(readHosted->keys));
        EXPECT_FALSE(fs::exists(kName));  // the current folder's file is not the one read
    }
}

// A file read to its end is never cut, even when its end is exactly at the bound; one byte more
// and it is.
TEST(ReadSettingsOnce, AFileReadToItsEndIsNotCutAtTheBound) {
    constexpr size_t kBound = 64;
    for (const size_t size : {kBound - 1, kBound, kBound + 1}) {
        SCOPED_TRACE(size);
        TempDirGuard dir;
        WriteFileBytes(kName, std::string(size, 'a'));  // a mode line that never ends
        const SettingsOnce once = ReadSettingsOnce(kBound);
        ASSERT_TRUE(once.settings);
        EXPECT_EQ(once.readCut, size > kBound);
        EXPECT_EQ(once.bytesRead, std::min(size, kBound));
    }
}

// A line that never ends (here, sparse zeros) and a file that never ends both stop at the bound.
TEST(ReadSettingsOnce, ReadsNoFurtherThanItsBound) {
    const std::function<void()> makers[] = {
        [] {
            WriteFileBytes(kName, "vga");
            ASSERT_EQ(truncate(kName, 3ll << 30), 0);
        },
        [] { ASSERT_EQ(symlink("/proc/self/pagemap", kName), 0); },
    };
    for (const auto& make : makers) {
        TempDirGuard dir;
        make();
        const SettingsOnce once = ReadSettingsOnce(1u << 20);
        ASSERT_TRUE(once.settings);
        EXPECT_TRUE(once.readCut);
        EXPECT_EQ(once.bytesRead, 1u << 20);
        EXPECT_FALSE(once.bytes);
        EXPECT_FALSE(once.ForHost(net::kMaxSettingsBytes));
    }
}

// The settings a follower of room `code` at `relay` gets in the stream's Start.
std::string StartAtRelay(const RelayProcess& relay, std::string_view code) {
    const auto room = net::ParseRoomCode(code);
    if (!room) return "no room code in '" + std::string(code) + "'";
    const auto follower = ConnectTo(relay.Endpoint());
    if (!follower || !SendMessage(*follower, net::Join{*room, net::Role::Follower, 0, {}}))
        return "cannot join";
    while (const auto message = ReceiveMessage(*follower))
        if (const auto* start = std::get_if<net::Start>(&*message))
            return StartText(start->settings);
    return "no Start";
}

// What `kxsim --host` in the current folder starts its stream with, or why it refuses to host.
std::string KxsimHosts(const RelayProcess& relay, bool asNobody) {
    const std::string url = "ws://127.0.0.1:" + std::to_string(relay.Port());
    WriteFileBytes("keys.txt", "");
    // The user nobody may not reach the build folder (a checkout in a private folder): it runs
    // a copy of kxsim in the folder it hosts.
    std::string program = KXSIM_PATH;
    if (asNobody) {
        fs::copy_file(KXSIM_PATH, "kxsim", fs::copy_options::overwrite_existing);
        fs::permissions("kxsim", fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        program = (fs::current_path() / "kxsim").string();
    }
    pid_t child;
    const int err = StartChild(
        asNobody,
        [&](int out) {
            if (dup2(out, 2) < 0) _exit(126);
            execl(program.c_str(), program.c_str(), "--keys", "keys.txt", "--host", url.c_str(),
                  "kormivex", static_cast<char*>(nullptr));
            _exit(127);
        },
        child);
    const std::string told = ReadUntil(err);
    close(err);
    waitpid(child, nullptr, 0);
    const std::string refused = "kxsim: cannot host: ";
    if (told.starts_with(refused))
        return "refused: " + told.substr(refused.size(), told.find('\n') - refused.size());
    const std::string mark = "others join with --join " + url + "/";
    const size_t at = told.find(mark);
    if (at == std::string::npos) return "kxsim told: " + told;
    return StartAtRelay(relay,
                        told.substr(at + mark.size(), told.find('\n', at) - at - mark.size()));
}

// What the window's host starts its stream with, from the settings it read once, or why it
// refuses to host: in a child process (as the user nobody, if `asNobody`), which serves the
// relay as the window's thread does until the follower has joined.
std::string WindowHosts(const RelayProcess& relay, bool asNobody) {
    int go[2];
    if (pipe(go) != 0) return "no pipe";
    pid_t child;
    const int answer = StartChild(
        asNobody,
        [&](int out) {
            close(go[1]);
            const auto host =
                WindowHost::Open({"127.0.0.1", relay.Port(), false}, ReadSettingsOnce());
            if (!host) {
                WriteAll(out, "refused: " + host.error() + "\n");
                return;
            }
            WriteAll(out, "code " + (*host)->Code() + "\n");
            Keyboard keyboard;
            pollfd until{go[0], POLLIN, 0};
            while (poll(&until, 1, 20) == 0) (*host)->Serve(keyboard);
        },
        child);
    close(go[0]);
    const std::string told = ReadUntil(answer, '\n');
    const std::string start =
        told.starts_with("code ") ? StartAtRelay(relay, told.substr(5)) : told;
    close(go[1]);
    close(answer);
    waitpid(child, nullptr, 0);
    return start;
}

TEST(HostedSettings, KxsimAndTheWindowHostEachFileAlike) {
    // Every host opens its room from this one address, one after another.
    RelayProcess relay({"--max-rooms-per-address", "1000", "--opens-per-second", "1000"});
    for (const FileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempDirGuard dir;
        fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
        c.make();
        const bool asNobody = c.onlyRootReads && geteuid() == 0;
        EXPECT_EQ(KxsimHosts(relay, asNobody), c.start);
        EXPECT_EQ(WindowHosts(relay, asNobody), c.start);
    }
}

}  // namespace
