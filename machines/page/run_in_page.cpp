#include "machines/page/run_in_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include "machines/page/dom_key_code.h"
#include "machines/page/page_contract.h"
#include "machines/page/page_pads.h"
#include "machines/page/web_machine.h"
#include "netplay/follower_keys.h"
#include "pc/fonts/fonts.h"
#include "pc/keyboard/key_events.h"
#include "pc/video/cp437.h"
#include "pc/video/screen_copy.h"
#include "pc/video/screen_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The page thread's side: key events and game pads into the keyboard buffer, the video memory
// onto the canvas.
class Page {
  public:
    explicit Page(WebMachine& machine)
        : machine_(machine), keys_(machine.keyboard), start_(Clock::now()) {}

    // The game pads press these keys; without them the pads steer nothing.
    void PadKeys(const std::optional<SteeringKeys>& keys) { padKeys_ = keys; }
    // A network game's follower: its keys and pads push for its player at the host.
    void Follow(PageNetwork* network) { following_ = network; }
    // Any network game: told of each frame.
    void Network(PageNetwork* network) { network_ = network; }

    EM_BOOL KeyDown(const EmscriptenKeyboardEvent& event);
    EM_BOOL KeyUp(const EmscriptenKeyboardEvent& event);
    void FocusLost() { keys_.Reset(); }
    void Frame();

  private:
    KeyModifiers ModifiersOf(const EmscriptenKeyboardEvent& event) const;
    void LookAtPads();
    // Gives the keys of the events so far to the program; true if they gave something.
    bool Deliver();
    // The stage's size in device pixels.
    static PixelSize StageSize();

    WebMachine& machine_;
    PageNetwork* following_ = nullptr;
    PageNetwork* network_ = nullptr;
    KeyEvents keys_;
    std::optional<SteeringKeys> padKeys_;
    PagePads pads_;
    bool rightAltHeld_ = false;  // AltGr, which the browser does not tell apart from Alt

    const Clock::time_point start_;
    ScreenCopy copy_;  // of the video memory, last taken
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> rgba_;
    PixelSize picture_;  // of rgba_
    PixelSize stage_;    // the stage it was placed for
};

// The first character of a KeyboardEvent.key that is one character ("a", "Ä", " "), else 0
// ("Enter", "Dead", "Shift").
char32_t SingleChar(std::string_view key) {
    if (key.empty()) return 0;
    size_t pos = 0;
    const char32_t c = cp437::NextUtf8Char(key, pos);
    return pos == key.size() && c != U'\uFFFD' ? c : 0;
}

KeyModifiers Page::ModifiersOf(const EmscriptenKeyboardEvent& event) const {
    const std::string_view key = event.key;
    const char32_t typed = SingleChar(key);
    // Num Lock is seen in what a number-pad key types: a digit or point with it, a cursor key
    // without.
    const bool numLock = (typed >= U'0' && typed <= U'9') || typed == U'.' || typed == U',';
    return {event.shiftKey != 0, event.ctrlKey != 0, event.altKey && !rightAltHeld_, rightAltHeld_,
            numLock};
}

EM_BOOL Page::KeyDown(const EmscriptenKeyboardEvent& event) {
    if (event.metaKey) return EM_FALSE;  // the system's and the browser's own shortcuts
    std::optional<HidUsage> usage = HidUsageOfCode(event.code);
    if (following_) {
        // A follower's push keys are its own: the page does not scroll with them.
        const bool push = usage && FollowerPush(*usage);
        if (push && !event.repeat) following_->Press(*usage);
        return push;
    }
    if (usage == HidUsage::AltRight) rightAltHeld_ = true;

    const std::string_view key = event.key;
    char32_t typed = SingleChar(key);
    char32_t layoutChar = typed >= U'A' && typed <= U'Z' ? typed - U'A' + U'a' : typed;
    keys_.Press({usage.value_or(HidUsage::None), ModifiersOf(event), layoutChar});
    // The event is the key and its text at once: no other text follows it.
    if (typed) keys_.Text(key);
    // A key of the PC's is the program's, so arrows and Space never scroll the page and
    // Backspace never goes back; keys no PC has, and the logo key's shortcuts, stay the
    // browser's (as do the shortcuts it never lets a page have).
    return Deliver() || usage.has_value();
}

EM_BOOL Page::KeyUp(const EmscriptenKeyboardEvent& event) {
    std::optional<HidUsage> usage = HidUsageOfCode(event.code);
    if (!usage || following_) return EM_FALSE;
    if (usage == HidUsage::AltRight) rightAltHeld_ = false;
    keys_.Release(*usage);
    return Deliver() || *usage == HidUsage::AltLeft || *usage == HidUsage::AltRight;
}

bool Page::Deliver() {
    const KeyEvents::Delivered delivered = keys_.Deliver();
    if (delivered.toggleFullscreen) PageToggleFullscreen();
    return delivered.anything;
}

PixelSize Page::StageSize() {
    double width = 0, height = 0;
    emscripten_get_element_css_size(kPageStage, &width, &height);
    const double ratio = emscripten_get_device_pixel_ratio();
    return {static_cast<int>(width * ratio + 0.5), static_cast<int>(height * ratio + 0.5)};
}

void Page::LookAtPads() {
    if (!following_ && !padKeys_) return;
    pads_.Look([this](const PadPush& push) {
        if (following_)
            following_->Press(kFollowerPadKeys[static_cast<size_t>(push.direction)]);
        else if (const std::optional<BiosKey> word = PadPushKey(*padKeys_, push))
            machine_.keyboard.Push(*word);  // a full buffer drops it, as the BIOS did
    });
}

void Page::Frame() {
    if (network_) network_->Frame();
    LookAtPads();
    const double startMs = emscripten_get_now();
    const PixelSize stage = StageSize();
    if (copy_.Take(machine_.video, CursorLit(Clock::now() - start_))) {
        picture_ = copy_.Draw(fonts::Vga8x16(), pixels_);
        const size_t count = pixels_.size();
        rgba_.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t rgb = pixels_[i];
            rgba_[i * 4 + 0] = static_cast<uint8_t>(rgb >> 16);
            rgba_[i * 4 + 1] = static_cast<uint8_t>(rgb >> 8);
            rgba_[i * 4 + 2] = static_cast<uint8_t>(rgb);
            rgba_[i * 4 + 3] = 0xFF;
        }
    } else if (stage == stage_) {
        return;  // nothing new to show, and the same place to show it
    }
    stage_ = stage;
    if (picture_.width == 0 || picture_.height == 0 || stage.width == 0 || stage.height == 0)
        return;
    // The window's sharp picture: each pixel repeated by whole factors on the canvas, which
    // the browser then filters linearly to the target's size.
    const PicturePlacement place = PlacePicture(picture_, stage, Scaling::Sharp);
    // With what copying the video memory and drawing the pixels cost.
    PageShow(rgba_.data(), picture_, place, emscripten_get_now() - startMs);
}

// The page's network game, if any: what the relay's WebSocket hears goes to it.
PageNetwork* network = nullptr;

// Runs the program, and tells the page its status.
void RunAndTell(const ProgramRun& run, WebMachine& machine) {
    const int status = run(machine);
    std::cout.flush();
    PageEnded(status);
}

// Runs the program on a thread of its own.
void StartProgram(ProgramRun run, WebMachine& machine) {
    std::thread([run = std::move(run), &machine] { RunAndTell(run, machine); }).detach();
}

// A follower's program: once the host's stream has begun, in the current folder (the page's
// memory) holding the host's settings file as `name`, or none when the host has none.
void StartFollowing(ProgramRun run, WebMachine& machine, StreamFollower& follower,
                    const char* name) {
    std::thread([run = std::move(run), &machine, &follower, name] {
        const StreamFollower::Settings settings = follower.AwaitStart();
        if (!settings.started) return;  // the page has told why
        if (settings.bytes) {
            std::FILE* file = std::fopen(name, "wb");
            const bool written =
                file && std::fwrite(settings.bytes->data(), 1, settings.bytes->size(), file) ==
                            settings.bytes->size();
            if (!file || std::fclose(file) != 0 || !written)
                return PageNetworkNotice("The host's settings file cannot be kept here.");
        }
        RunAndTell(run, machine);
    }).detach();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kx_relay_heard(const uint8_t* bytes, int size) {
    if (network) network->Heard(std::span(bytes, static_cast<size_t>(size)));
}

extern "C" EMSCRIPTEN_KEEPALIVE void kx_relay_closed() {
    if (network) network->Closed();
}

void RunInPage(ProgramRun run, PageNetworkOptions networkOptions,
               std::optional<SteeringKeys> padKeys) {
    // They live as long as the page: the program's thread and the page's callbacks use them.
    static WebMachine machine;
    static Page page(machine);
    page.PadKeys(padKeys);

    emscripten_set_keydown_callback(kPageScreen, &page, EM_TRUE,
                                    [](int, const EmscriptenKeyboardEvent* event, void* page) {
                                        return static_cast<Page*>(page)->KeyDown(*event);
                                    });
    emscripten_set_keyup_callback(kPageScreen, &page, EM_TRUE,
                                  [](int, const EmscriptenKeyboardEvent* event, void* page) {
                                      return static_cast<Page*>(page)->KeyUp(*event);
                                  });
    emscripten_set_blur_callback(kPageScreen, &page, EM_TRUE,
                                 [](int, const EmscriptenFocusEvent*, void* page) {
                                     static_cast<Page*>(page)->FocusLost();
                                     return EM_FALSE;
                                 });
    emscripten_request_animation_frame_loop(
        [](double, void* page) {
            static_cast<Page*>(page)->Frame();
            return EM_TRUE;
        },
        &page);

    using Role = PageNetworkOptions::Role;
    const Role role = networkOptions.role;
    if (role == Role::None) return StartProgram(std::move(run), machine);
    static ProgramRun program;
    program = std::move(run);
    static PageNetwork game(std::move(networkOptions), machine.keyboard, [] {
        machine.Publish(game.Publisher());
        StartProgram(std::move(program), machine);
    });
    network = &game;
    page.Network(&game);
    if (role == Role::Follower) {
        page.Follow(&game);
        machine.Follow(&game.Follower());
        StartFollowing(std::move(program), machine, game.Follower(),
                       game.Options().settingsFileName);
    }
    game.Start();
}
