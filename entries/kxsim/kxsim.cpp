// kxsim: runs kxcfg or kormivex on the headless machine in the current directory, with the
// keyboard read from a key script, a virtual clock and the screens recorded. The command line
// is in kxsim_command_line.h.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dos/program.h"
#include "editor/editor.h"
#include "entries/kxsim/kxsim_command_line.h"
#include "entries/kxsim/output_file.h"
#include "game/game.h"
#include "host/end_at_once.h"
#include "host/process_signals.h"
#include "machines/headless/headless_machine.h"
#include "machines/headless/png_writer.h"
#include "pc/fonts/fonts.h"
#include "pc/scripts/key_script_file.h"
#include "pc/scripts/recording_format.h"
#include "pc/video/screen_picture.h"
#ifdef KX_NETWORK_PLAY
#include "entries/kxsim/network_play.h"
#endif

namespace {

constexpr int kUsageStatus = 2;

ProgramBody BodyOf(KxsimCommandLine::Program program) {
    return program == KxsimCommandLine::Program::Kormivex ? KormivexMain : KxcfgMain;
}

// The key script of `path`, or the message that says why there is none. A recording of a
// format kxsim cannot replay, or a cut one, is refused like a bad line.
Expected<KeyScript> ReadKeys(const std::string& path) {
    const Expected<std::string> text = ReadKeyScriptFile(path);
    if (!text) return Failure{"cannot read the key script " + path + ": " + text.error()};
    if (std::optional<std::string> refusal = RecordingRefusal(*text))
        return Failure{"cannot replay " + path + ": " + *refusal + "; this is kxsim " KX_VERSION};
    try {
        return ParseKeyScript(*text);
    } catch (const KeyScriptError& error) {
        return Failure{path + ": " + error.what()};
    }
}

// The screen as it stands: the graphics screen, or the text screen as the monitor showed it
// (the VGA's font, no cursor), its pixels the numbers of the standard colours.
Framebuffer ScreenPicture(const Video& video) {
    std::unique_lock lock = video.Lock();
    if (video.graphicsShown) return video.graphics;
    std::vector<uint32_t> pixels(static_cast<size_t>(kTextPicture.width) * kTextPicture.height);
    DrawTextScreen(video.text, false, fonts::Vga8x16(), pixels);
    lock.unlock();
    Framebuffer picture{kTextPicture.width, kTextPicture.height, 15, {}, {}};
    std::copy(kStandardColors.begin(), kStandardColors.end(), picture.palette.begin());
    picture.pixels.reserve(pixels.size());
    for (uint32_t color : pixels)
        picture.pixels.push_back(
            static_cast<uint8_t>(std::find(kStandardColors.begin(), kStandardColors.end(), color) -
                                 kStandardColors.begin()));
    return picture;
}

// The files the command line names, made ready for the run in its options: the key script
// read, the screen records' file opened on `screens`, the snapshot folder made. The message
// of the first that will not do.
Expected<void> TakeFiles(KxsimCommandLine& line, OutputFile& screensFile, std::ostream& screens) {
    HeadlessOptions& options = line.options;
    if (!line.keysPath.empty()) {
        Expected<KeyScript> keys = ReadKeys(line.keysPath);
        if (!keys) return Failure{keys.error()};
        options.keys = std::move(*keys);
    }
    if (!line.screensPath.empty()) {
        if (const Expected<void> opened = screensFile.Open(line.screensPath); !opened)
            return Failure{"cannot write the screen records " + line.screensPath + ": " +
                           opened.error()};
        options.screens = &screens;
    }
    if (!options.snapshotDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.snapshotDir, error);
        if (error)
            return Failure{"cannot make the snapshot folder " + options.snapshotDir + ": " +
                           error.message()};
    }
    return {};
}

// What the run leaves to tell once it has ended, and the status that follows from it.
int Finish(int status, HeadlessMachine& machine, const KxsimCommandLine& line,
           OutputFile& screensFile) {
    if (machine.ScriptSpent())
        std::cerr << (line.network == KxsimCommandLine::Network::Join
                          ? "kxsim: the host's stream ended while the program waited for a key\n"
                          : "kxsim: the key script ended while the program waited for a key\n");
    if (!line.screensPath.empty())
        if (const Expected<void> closed = screensFile.Close(); !closed) {
            std::cerr << "kxsim: cannot write the screen records " << line.screensPath << ": "
                      << closed.error() << "\n";
            status = kUsageStatus;
        }
    if (machine.SnapshotFailed()) status = kUsageStatus;
    if (!line.lastScreenPath.empty())
        if (const Expected<void> written =
                WriteIndexedPng(line.lastScreenPath, ScreenPicture(machine.video));
            !written) {
            std::cerr << "kxsim: cannot write the last screen " << line.lastScreenPath << ": "
                      << written.error() << "\n";
            status = kUsageStatus;
        }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    TakeProcessSignals();
    KxsimCommandLine line =
        ParseKxsimCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    switch (line.action) {
        case KxsimCommandLine::Action::Help:
            std::cout << kKxsimUsage << "kxsim " KX_VERSION "\n";
            return 0;
        case KxsimCommandLine::Action::Mistake:
            std::cerr << "kxsim: " << line.mistake << "\n" << kKxsimUsage;
            return kUsageStatus;
        case KxsimCommandLine::Action::Run:
            break;
    }

    OutputFile screensFile;
    std::ostream screens(&screensFile);
    if (const Expected<void> ready = TakeFiles(line, screensFile, screens); !ready) {
        // A file named on the command line that will not do: the message alone.
        std::cerr << "kxsim: " << ready.error() << "\n";
        return kUsageStatus;
    }
#ifdef KX_NETWORK_PLAY
    std::unique_ptr<NetworkPlay> network;
    if (line.network != KxsimCommandLine::Network::None) {
        network = NetworkPlay::Start(line, line.options);
        if (!network) return kUsageStatus;
    }
#else
    if (line.network != KxsimCommandLine::Network::None) {
        std::cerr << "kxsim: this kxsim is built without network play (KX_NETWORK_PLAY=OFF)\n";
        return kUsageStatus;
    }
#endif
    HeadlessMachine machine(std::move(line.options));
    const auto run = [&] { return RunProgram(machine, std::cout, BodyOf(line.program)); };
#ifdef KX_NETWORK_PLAY
    int status = network ? network->Run(run) : run();
#else
    int status = run();
#endif
    std::cout.flush();
    status = Finish(status, machine, line, screensFile);
#ifdef KX_NETWORK_PLAY
    if (network) status = network->Finish(status);
#endif
    // A stop signal that came during a save, which the run then finished first, ends it.
    EndAtOnceIfAsked();
    return status;
}
