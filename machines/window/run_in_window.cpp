#include "machines/window/run_in_window.h"

#include <SDL2/SDL.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/end_at_once.h"
#include "host/process_signals.h"
#include "machines/window/game_pads.h"
#include "machines/window/sdl_handles.h"
#include "machines/window/sdl_key_usage.h"
#include "machines/window/window_machine.h"
#include "machines/window/window_screen.h"
#include "netplay/follower_keys.h"
#include "pc/keyboard/key_events.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNoWindowStatus = 1;
constexpr int kClosedStatus = 255;
// How long before a frame is due the window stops waiting for events, so a present that waits
// for the display's refresh keeps the events waiting no longer than this.
constexpr auto kPresentMargin = std::chrono::milliseconds(3);

// SDL's stand-ins for a display, which it falls back to silently when it reaches none.
bool IsInvisibleDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                    std::strcmp(name, "evdev") == 0);
}

// Why no real video driver could be opened, in SDL's words for each.
std::string NoDisplayReason() {
    SDL_VideoQuit();
    std::string reason;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (IsInvisibleDriver(driver)) continue;
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        if (!reason.empty()) reason += ", ";
        reason += SDL_GetError();
    }
    return reason.empty() ? "no display found" : reason;
}

int NoWindow(const char* programName, const std::string& reason) {
    std::cerr << programName << ": cannot open a window: " << reason << std::endl;
    return kNoWindowStatus;
}

// The window was closed: the program ends where it is, and nothing it has not written yet is
// saved; a save already under way is finished first. Nothing is torn down: the program's
// thread is still running (and SDL's teardown racing it could end the process through Xlib's
// exit(1)); the system closes the window with the process.
[[noreturn]] void EndAtOnce() { EndProcessAtOnce(kClosedStatus, "the window was closed"); }

KeyModifiers ModifiersOf(uint16_t mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0,
            (mod & (KMOD_RALT | KMOD_MODE)) != 0, (mod & KMOD_NUM) != 0};
}

class EventPump {
  public:
    EventPump(WindowMachine& machine, WindowScreen& screen, const WindowOptions& options)
        : screen_(screen),
          keyboard_(machine.keyboard),
          following_(options.follower != nullptr),
          // A follower's keys are pushes for the host, and its breaks break nothing here; a
          // replay takes its keys from the recording alone.
          keys_(following_ ? ownKeys_ : machine.keyboard, following_ || machine.Replaying()
                                                              ? KeyEvents::Typing::Ignored
                                                              : KeyEvents::Typing::ToProgram) {
        if (following_) {
            pads_ = std::make_unique<GamePads>();
        } else if (options.padKeys && !machine.Replaying()) {
            pads_ = std::make_unique<GamePads>();
            padKeys_ = *options.padKeys;
        }
    }

    // Takes one event; false when it ends the program.
    bool Take(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_KEYDOWN: {
                const SDL_Keysym& key = event.key.keysym;
                char32_t layoutChar = (key.sym & SDLK_SCANCODE_MASK) ? 0 : key.sym;
                keys_.Press({HidUsageOf(key.scancode), ModifiersOf(key.mod), layoutChar});
                if (following_ && !event.key.repeat) pressed_.push_back(HidUsageOf(key.scancode));
                break;
            }
            case SDL_KEYUP:
                keys_.Release(HidUsageOf(event.key.keysym.scancode));
                break;
            case SDL_TEXTINPUT:
                keys_.Text(event.text.text);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        return false;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        keys_.Reset();
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        screen_.NeedsRedraw();
                        break;
                    default:  // the pointer came or went, the window moved: the picture stands
                        break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                screen_.TexturesLost();
                break;
            default:
                if (pads_)
                    if (const std::optional<PadPush> push = pads_->Take(event)) Give(*push);
        }
        return true;
    }

    // The events so far are taken: their keys go into the keyboard buffer.
    void Deliver() {
        if (keys_.Deliver().toggleFullscreen) screen_.ToggleFullscreen();
    }

    // A follower's: the keys its keyboard and pads pressed since the last call.
    std::vector<HidUsage> TakePressed() { return std::exchange(pressed_, {}); }

  private:
    // A pad's push: a follower's key for the host, or the player's key in the keyboard.
    void Give(const PadPush& push) {
        if (following_)
            pressed_.push_back(kFollowerPadKeys[static_cast<size_t>(push.direction)]);
        else if (const std::optional<BiosKey> word = PadPushKey(padKeys_, push))
            keyboard_.Push(*word);  // a full buffer drops it, as the BIOS did
    }

    WindowScreen& screen_;
    Keyboard& keyboard_;
    const bool following_;
    Keyboard ownKeys_;  // a follower's: what its keys type goes nowhere
    KeyEvents keys_;
    std::unique_ptr<GamePads> pads_;
    SteeringKeys padKeys_{};
    std::vector<HidUsage> pressed_;
};

// The statuses a player ends a program with: leaving (0), Ctrl+Break or closing (255). The
// window closes at once on them; any other is an error the player has to be able to read.
bool EndsUnseen(int status) { return status == 0 || status == kClosedStatus; }

// Keeps the last screen with the report and the status over it until a key is pressed or the
// window is closed.
void ShowReportUntilKey(WindowScreen& screen, const Video& video, const char* programName,
                        const std::string& report, int status, Clock::time_point start) {
    std::string notice = report;
    if (!notice.empty() && notice.back() != '\n') notice += '\n';
    notice += std::string(programName) + " ended with status " + std::to_string(status) +
              ". Press a key to close the window.";
    screen.ShowNotice(std::move(notice));
    // Keys pressed before the notice showed do not close it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    const int intervalMs = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(screen.RefreshInterval()).count());
    for (;;) {
        screen.Show(video, CursorLit(Clock::now() - start));
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, intervalMs)) continue;
        do {
            switch (event.type) {
                case SDL_QUIT:
                    return;
                case SDL_KEYDOWN:
                    if (!event.key.repeat) return;
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
                    screen.NeedsRedraw();
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    screen.TexturesLost();
                    break;
            }
        } while (SDL_PollEvent(&event));
    }
}

}  // namespace

int RunInWindow(const char* programName, const ProgramRun& run, WindowOptions options) {
    // Before SDL starts a thread; the stop signals then never reach SDL's own handlers.
    TakeProcessSignals();
    // SDL takes the window's class from these when its video starts (a user's own is kept).
    if (options.windowClass) {
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", options.windowClass, 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.windowClass, 0);
    }
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    SdlVideoSession session;
    if (!session.IsOpen()) return NoWindow(programName, SDL_GetError());
    if (!driverChosen && IsInvisibleDriver(SDL_GetCurrentVideoDriver()))
        return NoWindow(programName, NoDisplayReason());

    Expected<std::unique_ptr<WindowScreen>> opened = WindowScreen::Open(
        options.title.empty() ? programName : options.title.c_str(),
        options.integerScaling ? Scaling::WholeFactor : Scaling::Sharp,
        options.icon ? std::span<const uint8_t>(*options.icon) : std::span<const uint8_t>());
    if (!opened) return NoWindow(programName, opened.error());
    const std::unique_ptr<WindowScreen> screen = std::move(*opened);
    if (options.fullscreen) screen->ToggleFullscreen();
    SDL_StartTextInput();

    if (options.beforeProgram)
        if (std::optional<int> status = options.beforeProgram()) return *status;
    const Uint32 programEndedEvent = SDL_RegisterEvents(1);
    std::optional<KeyScriptPlayer> replay;
    if (options.replay) replay.emplace(std::move(*options.replay));
    options.replay.reset();
    const bool replaying = replay.has_value();
    WindowMachine machine(options.recorder, std::move(replay),
                          replaying ? nullptr : options.publisher,
                          replaying ? nullptr : options.follower);
    if (replaying) options.follower = nullptr;
    std::atomic<bool> ended{false};
    int status = 0;
    std::thread program([&] {
        // Named, so that what it costs a processor can be told apart (the benchmarks read it).
        pthread_setname_np(pthread_self(), kProgramThreadName);
        status = run(machine);
        std::cout.flush();
        ended.store(true, std::memory_order_release);
        SDL_Event wake{};
        wake.type = programEndedEvent;
        SDL_PushEvent(&wake);  // so the window need not wait for its next frame to see it
    });

    EventPump events(machine, *screen, options);
    std::string title = options.title;
    const auto interval = screen->RefreshInterval();
    const auto start = Clock::now();
    auto nextFrame = start;
    for (;;) {
        auto now = Clock::now();
        int waitMs = 0;
        if (nextFrame > now)
            waitMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now).count());
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, waitMs)) {
            do {
                if (!events.Take(event)) EndAtOnce();
            } while (SDL_PollEvent(&event));
            events.Deliver();
        }
        now = Clock::now();
        const bool finished = ended.load(std::memory_order_acquire);
        if (now < nextFrame && !finished) continue;

        if (options.remoteKeys && !replaying) options.remoteKeys(machine.keyboard);
        if (options.serveFollower && options.follower) options.serveFollower(events.TakePressed());
        if (options.liveTitle) {
            if (std::string asked = options.liveTitle(); asked != title) {
                title = std::move(asked);
                screen->SetTitle(title);
            }
        }
        const bool presented = screen->Show(machine.video, CursorLit(now - start));
        if (finished) break;
        nextFrame = presented ? Clock::now() + interval - kPresentMargin : now + interval;
    }
    program.join();
    // The window closed, or a stop signal came, during a save that the program then finished
    // and went on to its own end: the end at once still comes.
    EndAtOnceIfAsked();
    if (options.report && !EndsUnseen(status)) {
        // A stop signal while the report shows ends the process with the program's status.
        ProgramEndedWith(status);
        ShowReportUntilKey(*screen, machine.video, programName, options.report->Kept(), status,
                           start);
    }

    if (std::getenv("KX_SDL_STATS")) PrintPresentCosts(std::cerr, screen->Costs());
    return status;
}
