#include "entries/window/window_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "data/default_settings.h"
#include "entries/window/command_line.h"
#include "host/end_at_once.h"
#include "host/output_copy.h"
#include "host/user_folder.h"
#include "machines/window/run_in_window.h"
#include "net/relay_url.h"
#include "pc/scripts/key_recorder.h"
#include "pc/scripts/key_script.h"
#include "pc/scripts/key_script_file.h"
#include "pc/scripts/recording_format.h"
#include "settings/settings_codec.h"
#include "settings/settings_once.h"

#ifdef KX_NETWORK_PLAY
#include "entries/window/window_follower.h"
#include "entries/window/window_host.h"
#include "host/private_folder.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kUsageStatus = 2;
constexpr int kNoFolderStatus = 1;  // as for no window: the program cannot start

int Refuse(const WindowEntry& entry, const std::string& why, bool withUsage) {
    std::cerr << entry.program << ": " << why << "\n";
    if (withUsage) std::cerr << Usage(entry.program, entry.networkPlay);
    return kUsageStatus;
}

std::string NowUtc() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The header's view of kormivex.cfg: its bytes as the game reads them, or, from a file too long
// to show, the settings it holds as the editor saves them.
RecordingFacts FactsOf(const char* program, const SettingsOnce& settings) {
    RecordingFacts facts{program, KX_VERSION, "", std::nullopt, ""};
    if (!settings.settings) return facts;
    if (settings.bytes) {
        facts.settingsBytes = settings.bytes;
    } else {
        facts.settingsBytes = EncodeSettings(*settings.settings);
        facts.settingsNote = settings.readCut ? "kormivex.cfg was read up to its first " +
                                                    std::to_string(settings.bytesRead) +
                                                    " bytes only: below, the settings found "
                                                    "there, as the editor saves them"
                                              : "kormivex.cfg is too long to show: below, the "
                                                "settings it holds, as the editor saves them";
    }
    return facts;
}

// The file a write to `path` reaches: the real path of its folder and its name there, through
// the links at its end, even to a file not made yet (a save writes through them too). None
// where that cannot be told (a loop of links).
std::optional<fs::path> WrittenFile(fs::path path) {
    constexpr int kMostLinks = 40;  // the kernel's own limit on one path
    for (int links = 0; links <= kMostLinks; ++links) {
        std::error_code error;
        path = fs::absolute(path, error);
        if (error) return std::nullopt;
        const fs::path name = path.filename();
        if (name.empty() || name == "." || name == "..") {
            path = fs::weakly_canonical(path, error);  // a folder
            return error ? std::nullopt : std::optional(path);
        }
        path = fs::weakly_canonical(path.parent_path(), error) / name;
        if (error) return std::nullopt;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = path.parent_path() / target;  // an absolute target replaces the folder
    }
    return std::nullopt;
}

// Whether writing `recordPath` would write the settings file `settingsPath`, whether it exists
// yet or not: the same file under any name (a hard link too), or the same place by any path
// or link.
bool IsSettingsFile(const std::string& recordPath, const fs::path& settingsPath) {
    struct stat record, settings;
    if (stat(recordPath.c_str(), &record) == 0 && stat(settingsPath.c_str(), &settings) == 0)
        return record.st_dev == settings.st_dev && record.st_ino == settings.st_ino;
    const std::optional<fs::path> recordFile = WrittenFile(recordPath);
    return recordFile && recordFile == WrittenFile(settingsPath);
}

// The settings file of the folder the program will run in, before it goes there: none when that
// folder cannot be told (entering it then fails with its own message).
std::optional<fs::path> SettingsFileToRunWith(bool inUserFolder) {
    if (!inUserFolder) {
        std::error_code error;
        fs::path here = fs::absolute(kSettingsFileName, error);
        if (error) return std::nullopt;
        return here;
    }
    const Expected<fs::path> folder = UserFolderOfThisUser();
    if (!folder) return std::nullopt;
    return *folder / kSettingsFileName;
}

// Why the file `path` (absolute) could not be made or written, told before any window opens
// and without touching it; none when it looks as if it could.
std::optional<std::string> WhyNotWritable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
        if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
        return std::nullopt;
    }
    if (errno != ENOENT) return std::strerror(errno);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return std::nullopt;
}

// The recording `shownPath` names, read into `options`; a status when it is refused.
std::optional<int> LoadReplay(const WindowEntry& entry, const std::string& shownPath,
                              WindowOptions& options) {
    const Expected<std::string> script = ReadKeyScriptFile(shownPath);
    if (!script)
        return Refuse(entry, "cannot read the recording " + shownPath + ": " + script.error(),
                      false);
    if (std::optional<std::string> refusal = RecordingRefusal(*script))
        return Refuse(entry,
                      "cannot replay " + shownPath + ": " + *refusal + "; this is " +
                          entry.program + " " KX_VERSION,
                      false);
    try {
        options.replay = ParseKeyScript(*script);
    } catch (const KeyScriptError& bad) {
        return Refuse(entry, shownPath + " is no key script: " + bad.what(), false);
    }
    return std::nullopt;
}

// The recorder of a recording to `path` (absolute; `shownPath` as the user named it). Its file
// is made only once the window is open and the program about to start, by
// options.beforeProgram, which also has an end at once end the recording. Shared with that
// note, which may come from another thread until the process ends.
std::shared_ptr<KeyRecorder> PrepareRecording(const WindowEntry& entry,
                                              const std::string& shownPath, const std::string& path,
                                              const SettingsOnce& settings,
                                              WindowOptions& options) {
    RecordingFacts facts = FactsOf(entry.program, settings);
    const std::string when = NowUtc();
    facts.when = when;
    auto recorder = std::make_shared<KeyRecorder>(path, RecordingHeader(facts), entry.program);
    options.recorder = recorder.get();
    options.beforeProgram = [&entry, shownPath, recorder]() -> std::optional<int> {
        if (const Expected<void> started = recorder->Start(); !started)
            return Refuse(entry, "cannot write the recording " + shownPath + ": " + started.error(),
                          false);
        NoteBeforeEndingAtOnce([recorder](int status, std::string_view what) {
            recorder->EndAtOnce(what);
            return recorder->Failed() ? kUsageStatus : status;
        });
        return std::nullopt;
    };
    return recorder;
}

#ifndef KX_NETWORK_PLAY
std::string NoNetworkPlay(const WindowEntry& entry) {
    return "this " + std::string(entry.program) +
           " is built without network play (make build gives build/kormivex with it)";
}
#endif

// Runs the program in its window with a copy of its standard output for the window's report;
// the status `finish` makes of the program's.
int RunProgramInWindow(const WindowEntry& entry, WindowOptions options,
                       const std::function<int(int status)>& finish) {
    OutputCopy standardOutput(std::cout);
    options.report = &standardOutput;
    return finish(RunInWindow(entry.program, ProgramOnMachine(entry.body, standardOutput.Stream()),
                              std::move(options)));
}

#ifdef KX_NETWORK_PLAY
// Follows the game of --join: the room joined before any window, the program run on the host's
// stream in a folder of its own that holds only the host's settings file (the follower's own
// is never read or written).
int RunFollowing(const WindowEntry& entry, const CommandLine& line, WindowOptions options) {
    const std::string room = RelayUrl(*line.joinAt) + "/" + line.roomCode;
    Expected<std::unique_ptr<WindowFollower>> joined =
        WindowFollower::Join(entry.program, *line.joinAt, line.roomCode, line.player);
    if (!joined) return Refuse(entry, joined.error(), false);
    const std::unique_ptr<WindowFollower> follower = std::move(*joined);
    const std::optional<std::vector<uint8_t>> settings = follower->HostsSettings();
    std::optional<std::string_view> bytes;
    if (settings)
        bytes = std::string_view(reinterpret_cast<const char*>(settings->data()), settings->size());
    const auto folder = PrivateFolder::Enter(kSettingsFileName, bytes);
    if (!folder)
        return Refuse(entry, "cannot make a folder for the host's settings: " + folder.error(),
                      false);
    std::cerr << entry.program << ": following the room " << room << std::endl;
    options.title = follower->Title();
    options.follower = &follower->Follower();
    options.serveFollower = [&game = *follower](std::span<const HidUsage> pressed) {
        game.Serve(pressed);
    };
    options.liveTitle = [&game = *follower] { return game.Title(); };
    return RunProgramInWindow(entry, std::move(options),
                              [&follower](int status) { return follower->Finish(status); });
}
#endif

}  // namespace

int RunWindowEntry(const WindowEntry& entry, int argc, char** argv) {
    const CommandLine line = ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << Usage(entry.program, entry.networkPlay) << entry.program
                      << " " KX_VERSION "\n";
            return 0;
        case CommandLine::Action::Mistake:
            return Refuse(entry, line.mistake, true);
        case CommandLine::Action::Run:
            break;
    }
    if (line.hostAt && !entry.networkPlay)
        return Refuse(entry, "no network game to host: --host is for kormivex", true);
    if (line.joinAt && !entry.networkPlay)
        return Refuse(entry, "no network game to join: --join is for kormivex", true);

    WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.integerScaling = line.integerScaling;
    options.windowClass = entry.windowClass;
    options.icon = entry.icon;
    if (line.joinAt) {
#ifdef KX_NETWORK_PLAY
        return RunFollowing(entry, line, std::move(options));
#else
        return Refuse(entry, NoNetworkPlay(entry), false);
#endif
    }

    // The recording and the replay are named from the folder the program was started in.
    if (!line.replayPath.empty())
        if (std::optional<int> refused = LoadReplay(entry, line.replayPath, options))
            return *refused;
    // The settings file is the one of the folder the program runs in.
    std::error_code noFile;
    const bool settingsFileHere = fs::exists(fs::symlink_status(kSettingsFileName, noFile));
    const bool inUserFolder = RunsInUserFolder(line.folder, entry.installed, settingsFileHere);
    // Made absolute here: the settings file's folder may be another.
    std::string recordPath;
    if (!line.recordPath.empty()) {
        std::error_code error;
        recordPath = fs::absolute(line.recordPath, error).string();
        const std::optional<fs::path> settingsPath = SettingsFileToRunWith(inUserFolder);
        if (!error && settingsPath && IsSettingsFile(recordPath, *settingsPath))
            return Refuse(entry,
                          "the recording " + line.recordPath + " would replace the settings file " +
                              kSettingsFileName,
                          false);
        std::optional<std::string> why;
        if (error)
            why = error.message();
        else
            why = WhyNotWritable(recordPath);
        if (why)
            return Refuse(entry, "cannot write the recording " + line.recordPath + ": " + *why,
                          false);
    }

    if (inUserFolder) {
        // Started from the menu, stderr is seen by nobody: the window shows the failure too.
        OutputCopy messages(std::cerr);
        if (!StartInUserFolder(entry.program, {kSettingsFileName, ShippedDefaultSettings()},
                               messages.Stream())) {
            options.report = &messages;
            return RunInWindow(
                entry.program, [](Machine&) { return kNoFolderStatus; }, std::move(options));
        }
        if (line.folder == FolderChoice::Default)
            std::cerr << entry.program << ": no " << kSettingsFileName
                      << " in the folder it started in; using the one in "
                      << fs::current_path().string() << " (--here to stay)\n";
    }
    const SettingsOnce settings = ReadSettingsOnce();
    // A missing file gives the pads no keys, as it gives the game none.
    if (entry.padsSteer && settings.settings) options.padKeys = settings.settings->keys;

    std::shared_ptr<KeyRecorder> recorder;
    if (!recordPath.empty())
        recorder = PrepareRecording(entry, line.recordPath, recordPath, settings, options);

#ifdef KX_NETWORK_PLAY
    std::unique_ptr<WindowHost> host;
    if (line.hostAt) {
        const std::string relay = RelayUrl(*line.hostAt);
        auto opened = WindowHost::Open(*line.hostAt, settings);
        if (!opened)
            return Refuse(entry, "cannot open a room at " + relay + ": " + opened.error(), false);
        host = std::move(*opened);
        std::cerr << entry.program << ": hosting; others join with --join " << relay << "/"
                  << host->Code() << std::endl;
        options.title = host->Title(entry.program);
        options.liveTitle = [&room = *host, program = entry.program] {
            return room.Title(program);
        };
        options.publisher = &host->Publisher();
        options.remoteKeys = [&room = *host](Keyboard& keyboard) { room.Serve(keyboard); };
        // A window closed ends the program where it is: its followers' programs end there too.
        NoteBeforeEndingAtOnce([&room = *host](int status, std::string_view) {
            room.EndAtOnce(status);
            return status;
        });
    }
#else
    if (line.hostAt) return Refuse(entry, NoNetworkPlay(entry), false);
#endif

    return RunProgramInWindow(entry, std::move(options), [&recorder](int status) {
        return recorder && recorder->Failed() ? kUsageStatus : status;
    });
}
