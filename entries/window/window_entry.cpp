#include "entries/window/window_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "data/default_settings.h"
#include "dos/regular_file.h"
#include "entries/window/command_line.h"
#include "host/output_copy.h"
#include "host/user_folder.h"
#include "machines/window/run_in_window.h"
#include "pc/key_recorder.h"
#include "pc/key_script.h"
#include "pc/key_script_file.h"
#include "settings/settings_codec.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kNoFolderStatus = 1;  // as for no window: the program cannot start

int Refuse(const WindowEntry& entry, const std::string& why, bool withUsage) {
    std::cerr << entry.program << ": " << why << "\n";
    if (withUsage) std::cerr << Usage(entry.program);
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

// The steering keys as the game reads them from the same bytes.
SteeringKeys KeysOf(const std::string& bytes) {
    SettingsDecoder decoder;
    decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return decoder.Finish().keys;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int RunWindowEntry(const WindowEntry& entry, int argc, char** argv) {
    const CommandLine line = ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << Usage(entry.program) << entry.program << " " KX_VERSION "\n";
            return 0;
        case CommandLine::Action::Mistake:
            return Refuse(entry, line.mistake, true);
        case CommandLine::Action::Run:
            break;
    }

    WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.integerScaling = line.integerScaling;
    options.windowClass = entry.windowClass;
    options.icon = entry.icon;

    // The recording and the replay are named from the folder the program was started in.
    if (!line.replayPath.empty()) {
        std::string why;
        std::optional<std::string> script = ReadKeyScriptFile(line.replayPath, why);
        if (!script)
            return Refuse(entry, "cannot read the recording " + line.replayPath + ": " + why,
                          false);
        try {
            options.replay = ParseKeyScript(*script);
        } catch (const KeyScriptError& bad) {
            return Refuse(entry, line.replayPath + " is no key script: " + bad.what(), false);
        }
    }
    std::unique_ptr<std::FILE, FileCloser> recording;
    if (!line.recordPath.empty()) {
        recording.reset(std::fopen(line.recordPath.c_str(), "wb"));
        if (!recording)
            return Refuse(
                entry,
                "cannot write the recording " + line.recordPath + ": " + std::strerror(errno),
                false);
    }

    // The settings file is the one of the folder the program runs in.
    std::error_code noFile;
    const bool settingsFileHere =
        std::filesystem::exists(std::filesystem::symlink_status(kSettingsFileName, noFile));
    if (RunsInUserFolder(line.folder, entry.installed, settingsFileHere)) {
        // Started from the menu, stderr is seen by nobody: the window shows the failure too.
        OutputCopy messages(std::cerr);
        if (!StartInUserFolder(entry.program, {kSettingsFileName, ShippedDefaultSettings()},
                               messages.Stream())) {
            options.report = &messages;
            return RunInWindow(
                entry.program, [](Machine&) { return kNoFolderStatus; }, options);
        }
        if (line.folder == FolderChoice::Default)
            std::cerr << entry.program << ": no " << kSettingsFileName
                      << " in the folder it started in; using the one in "
                      << std::filesystem::current_path().string() << " (--here to stay)\n";
    }
    const std::optional<std::string> settingsBytes = ReadRegularFileBytes(kSettingsFileName);
    // A missing file gives the pads no keys, as it gives the game none.
    if (entry.padsSteer && settingsBytes) options.padKeys = KeysOf(*settingsBytes);

    std::unique_ptr<KeyRecorder> recorder;
    if (recording) {
        recorder =
            std::make_unique<KeyRecorder>(recording.get(), entry.program, NowUtc(), settingsBytes);
        options.recorder = recorder.get();
    }

    OutputCopy standardOutput(std::cout);
    options.report = &standardOutput;
    return RunInWindow(entry.program, ProgramOnMachine(entry.body, standardOutput.Stream()),
                       options);
}
