#include "entries/window/window_entry.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "data/default_settings.h"
#include "entries/window/command_line.h"
#include "entries/window/settings_once.h"
#include "host/end_at_once.h"
#include "host/user_folder.h"
#include "machines/window/run_in_window.h"
#include "pc/key_recorder.h"
#include "pc/key_script.h"
#include "pc/key_script_file.h"
#include "pc/recording_format.h"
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

// Whether writing `recordPath` would write the settings file, under any name.
bool IsSettingsFile(const std::string& recordPath) {
    struct stat record, settings;
    if (stat(recordPath.c_str(), &record) == 0 && stat(kSettingsFileName, &settings) == 0 &&
        record.st_dev == settings.st_dev && record.st_ino == settings.st_ino)
        return true;
    // A link to a settings file not made yet.
    std::error_code error;
    const auto target = std::filesystem::weakly_canonical(recordPath, error);
    return !error && target == std::filesystem::weakly_canonical(kSettingsFileName, error) &&
           !error;
}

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

    // The recording and the replay are named from the folder the program was started in.
    if (!line.replayPath.empty()) {
        std::string why;
        std::optional<std::string> script = ReadKeyScriptFile(line.replayPath, why);
        if (!script)
            return Refuse(entry, "cannot read the recording " + line.replayPath + ": " + why,
                          false);
        if (std::optional<std::string> refusal = RecordingRefusal(*script))
            return Refuse(entry,
                          "cannot replay " + line.replayPath + ": " + *refusal + "; this is " +
                              entry.program + " " KX_VERSION,
                          false);
        try {
            options.replay = ParseKeyScript(*script);
        } catch (const KeyScriptError& bad) {
            return Refuse(entry, line.replayPath + " is no key script: " + bad.what(), false);
        }
    }
    // Made absolute here: the settings file's folder may be another.
    std::string recordPath;
    if (!line.recordPath.empty()) {
        std::error_code error;
        recordPath = std::filesystem::absolute(line.recordPath, error).string();
        if (error)
            return Refuse(entry,
                          "cannot write the recording " + line.recordPath + ": " + error.message(),
                          false);
    }

    // The settings file is the one of the folder the program runs in.
    if (line.userFolder &&
        !StartInUserFolder(entry.program, {kSettingsFileName, ShippedDefaultSettings()}))
        return kNoFolderStatus;
    if (!recordPath.empty() && IsSettingsFile(recordPath))
        return Refuse(entry,
                      "the recording " + line.recordPath + " would replace the settings file " +
                          kSettingsFileName,
                      false);
    const SettingsOnce settings = ReadSettingsOnce(kSettingsFileName);
    // A missing file gives the pads no keys, as it gives the game none.
    if (entry.padsSteer && settings.settings) options.padKeys = settings.settings->keys;

    // The recording is made only once the window is open and the program about to start.
    std::unique_ptr<KeyRecorder> recorder;
    if (!recordPath.empty()) {
        RecordingFacts facts = FactsOf(entry.program, settings);
        const std::string when = NowUtc();
        facts.when = when;
        recorder = std::make_unique<KeyRecorder>(recordPath, RecordingHeader(facts), entry.program);
        options.recorder = recorder.get();
        options.beforeProgram = [&]() -> std::optional<int> {
            std::string why;
            if (!recorder->Start(why))
                return Refuse(entry, "cannot write the recording " + line.recordPath + ": " + why,
                              false);
            NoteBeforeEndingAtOnce([&recorder = *recorder](int status, std::string_view what) {
                recorder.EndAtOnce(what);
                return recorder.Failed() ? kUsageStatus : status;
            });
            return std::nullopt;
        };
    }

    const int status = RunInWindow(entry.program, ProgramOnMachine(entry.body), std::move(options));
    return recorder && recorder->Failed() ? kUsageStatus : status;
}
