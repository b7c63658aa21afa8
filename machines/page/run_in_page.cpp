#include "machines/page/run_in_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include <atomic>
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
#include "pc/video/changed_parts.h"
#include "pc/video/cp437.h"
#include "pc/video/screen_copy.h"
#include "pc/video/screen_picture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The page thread's side: key events and game pads into the keyboard buffer, the video memory
// onto the canvas. It draws at an animation frame only when there is something to draw: the
// program changed the video memory (it tells the page's thread, once until the next frame),
// the cursor blinks (a timer at the blink), the stage changed, a game pad is there (read at
// every frame while one is), or the relay said something.
class Page {
  public:
    explicit Page(WebMachine& machine)
        : machine_(machine), keys_(machine.keyboard), start_(Clock::now()) {
        machine.video.Watch([this] { Wake(); });
    }

    // The game pads press these keys; without them the pads steer nothing.
    void PadKeys(const std::optional<SteeringKeys>& keys) { padKeys_ = keys; }
    // A network game's follower: its keys and pads push for its player at the host.
    void Follow(PageNetwork* network) { following_ = network; }
    // Any network game: told of each frame.
    void Network(PageNetwork* network) { network_ = network; }

    EM_BOOL KeyDown(const EmscriptenKeyboardEvent& event);
    EM_BOOL KeyUp(const EmscriptenKeyboardEvent& event);
    void FocusLost() { keys_.Reset(); }
    // From any thread (the program's, under the video lock, at each change of the video
    // memory): the page's thread draws a frame soon. Told once until that frame.
    void Wake();
    // On the page's thread: an animation frame is to draw (one waits at most).
    void AskFrame();
    // On the page's thread: the relay said something, which a follower's frame may tell.
    void NetworkHeard() {
        if (following_) AskFrame();
    }
    // On the page's thread: the stage changed its size; the next frame places the picture
    // anew.
    void StageResized() {
        stageResized_ = true;
        AskFrame();
    }

  private:
    void Frame();
    // Draws at the cursor's next blink, if nothing is to draw then yet.
    void AskBlink();
    // Shows `parts` of shown_; where the stage, the picture's size or its place changed, places
    // the picture anew and shows the copy drawn whole. `startMs` is when the frame began.
    void Show(std::vector<PixelRect> parts, double startMs);
    KeyModifiers ModifiersOf(const EmscriptenKeyboardEvent& event) const;
    // Looks at the pads where they are wanted; true while any is there.
    bool LookAtPads();
    // The browser shows the page a pad (once a button of it is pressed).
    static EM_BOOL PadCame(int, const EmscriptenGamepadEvent*, void* page);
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
    bool listening_ = false;  // for a pad to come
    bool padCame_ = false;    // since the last look
    bool padsThere_ = false;
    bool rightAltHeld_ = false;  // AltGr, which the browser does not tell apart from Alt

    const Clock::time_point start_;
    std::atomic<bool> woken_ = false;  // since the last frame's copy
    bool frameAsked_ = false;
    bool blinkAsked_ = false;
    ScreenCopy copy_;               // of the video memory, last taken
    std::vector<uint32_t> pixels_;  // the copy drawn whole
    std::vector<uint32_t> shown_;   // what the canvas shows
    PixelSize picture_;             // of pixels_ and shown_
    bool stageResized_ = true;
    PixelSize stage_;      // the stage's size in device pixels, as last read
    bool placed_ = false;  // the canvas holds shown_, placed as place_
    PixelSize placedPicture_;
    PicturePlacement place_;
    std::vector<uint8_t> rgba_;  // the parts shown, one after another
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

bool Page::LookAtPads() {
    // The browser looks for pads as long as the page listens for one (which costs the
    // browser's process a little of a processor all the while): during a round, and wherever a
    // pad is there. They are read when one has come, and then at every frame while one is.
    const bool wanted = (following_ || padKeys_) && (!copy_.ShowsText() || padsThere_);
    if (wanted != listening_) {
        listening_ = wanted;
        padCame_ = wanted;  // one the browser showed the page before
        emscripten_set_gamepadconnected_callback(this, EM_TRUE, wanted ? &PadCame : nullptr);
    }
    if (!listening_ || (!padCame_ && !padsThere_)) return false;
    padCame_ = false;
    padsThere_ = pads_.Look([this](const PadPush& push) {
        if (following_)
            following_->Press(kFollowerPadKeys[static_cast<size_t>(push.direction)]);
        else if (const std::optional<BiosKey> word = PadPushKey(*padKeys_, push))
            machine_.keyboard.Push(*word);  // a full buffer drops it, as the BIOS did
    });
    return padsThere_;
}

EM_BOOL Page::PadCame(int, const EmscriptenGamepadEvent*, void* page) {
    static_cast<Page*>(page)->padCame_ = true;
    static_cast<Page*>(page)->AskFrame();
    return EM_FALSE;
}

void Page::Wake() {
    if (woken_.exchange(true)) return;
    emscripten_async_run_in_main_runtime_thread(
        EM_FUNC_SIG_VI, +[](Page* page) { page->AskFrame(); }, this);
}

void Page::AskFrame() {
    if (frameAsked_) return;
    frameAsked_ = true;
    emscripten_request_animation_frame(
        [](double, void* page) {
            static_cast<Page*>(page)->frameAsked_ = false;
            static_cast<Page*>(page)->Frame();
            return EM_FALSE;
        },
        this);
}

void Page::AskBlink() {
    if (blinkAsked_) return;
    blinkAsked_ = true;
    const std::chrono::milliseconds until = UntilCursorBlinks(Clock::now() - start_);
    // Drawn at once: the cursor's cell is all there is to draw.
    emscripten_set_timeout(
        [](void* page) {
            static_cast<Page*>(page)->blinkAsked_ = false;
            static_cast<Page*>(page)->Frame();
        },
        static_cast<double>(until.count()), this);
}

void Page::Frame() {
    if (network_) network_->Frame();
    const double startMs = emscripten_get_now();
    // A change from here on wakes the page again: this copy may come before it.
    woken_ = false;
    std::vector<PixelRect> parts;
    if (copy_.Take(machine_.video, CursorLit(Clock::now() - start_))) {
        if (copy_.OnlyCursorBlinked() && placed_) {
            parts.push_back(copy_.DrawCursorCell(fonts::Vga8x16(), shown_));
        } else if (copy_.FramebufferChanges() && placed_) {
            // The framebuffer's parts that changed, through its palette, and nothing else.
            parts = *copy_.FramebufferChanges();
            copy_.DrawChanges(shown_);
        } else {
            picture_ = copy_.Draw(fonts::Vga8x16(), pixels_);
            parts = TakeChangedParts(shown_, pixels_, picture_);
        }
    }
    if (copy_.ShowsText()) AskBlink();
    if (LookAtPads()) AskFrame();  // a pad is read at every frame while one is there
    Show(std::move(parts), startMs);
}

void Page::Show(std::vector<PixelRect> parts, double startMs) {
    if (stageResized_) {
        stageResized_ = false;
        stage_ = StageSize();
    }
    const PixelSize stage = stage_;
    if (picture_.width == 0 || picture_.height == 0 || stage.width == 0 || stage.height == 0) {
        placed_ = false;  // shown whole once it can be
        return;
    }
    // The window's sharp picture: each pixel repeated by whole factors on the canvas, which
    // the browser then filters linearly to the target's size.
    const PicturePlacement place = PlacePicture(picture_, stage, Scaling::Sharp);
    if (!placed_ || place != place_ || picture_ != placedPicture_) {
        // The copy drawn anew, whole.
        copy_.Draw(fonts::Vga8x16(), shown_);
        PagePlace(picture_, place);
        placed_ = true;
        place_ = place;
        placedPicture_ = picture_;
        parts = {{0, 0, picture_.width, picture_.height}};
    }
    std::erase_if(parts, [](const PixelRect& part) { return part.width == 0 || part.height == 0; });
    if (parts.empty()) return;
    // Each part as the canvas holds it: every pixel repeated scaleX times across, each row
    // scaleY times down.
    const int scaleX = place.scaleX, scaleY = place.scaleY;
    size_t count = 0;
    for (PixelRect& part : parts) {
        count += static_cast<size_t>(part.width) * part.height * scaleX * scaleY;
        part = {part.x * scaleX, part.y * scaleY, part.width * scaleX, part.height * scaleY};
    }
    rgba_.resize(count * 4);
    uint8_t* out = rgba_.data();
    for (const PixelRect& part : parts)
        for (int y = part.y; y < part.y + part.height; ++y) {
            const uint32_t* row = &shown_[static_cast<size_t>(y / scaleY) * picture_.width];
            for (int x = part.x; x < part.x + part.width; ++x, out += 4) {
                const uint32_t rgb = row[x / scaleX];
                out[0] = static_cast<uint8_t>(rgb >> 16);
                out[1] = static_cast<uint8_t>(rgb >> 8);
                out[2] = static_cast<uint8_t>(rgb);
                out[3] = 0xFF;
            }
        }
    // With what copying the video memory and drawing the pixels cost.
    PageShow(rgba_, parts, emscripten_get_now() - startMs);
}

// The page's network game, if any: what the relay's WebSocket hears goes to it.
PageNetwork* network = nullptr;
// The page, once it runs.
Page* runningPage = nullptr;

// Runs the program, and tells the page its status; a frame then tells a follower's last
// differences from the host's game.
void RunAndTell(const ProgramRun& run, WebMachine& machine) {
    const int status = run(machine);
    std::cout.flush();
    PageEnded(status);
    runningPage->Wake();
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
    if (!network) return;
    network->Heard(std::span(bytes, static_cast<size_t>(size)));
    runningPage->NetworkHeard();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kx_stage_resized() {
    if (runningPage) runningPage->StageResized();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kx_relay_closed() {
    if (network) network->Closed();
}

void RunInPage(ProgramRun run, PageNetworkOptions networkOptions,
               std::optional<SteeringKeys> padKeys) {
    // They live as long as the page: the program's thread and the page's callbacks use them.
    static WebMachine machine;
    static Page thePage(machine);
    runningPage = &thePage;
    Page* page = runningPage;
    thePage.PadKeys(padKeys);

    emscripten_set_keydown_callback(kPageScreen, page, EM_TRUE,
                                    [](int, const EmscriptenKeyboardEvent* event, void* page) {
                                        return static_cast<Page*>(page)->KeyDown(*event);
                                    });
    emscripten_set_keyup_callback(kPageScreen, page, EM_TRUE,
                                  [](int, const EmscriptenKeyboardEvent* event, void* page) {
                                      return static_cast<Page*>(page)->KeyUp(*event);
                                  });
    emscripten_set_blur_callback(kPageScreen, page, EM_TRUE,
                                 [](int, const EmscriptenFocusEvent*, void* page) {
                                     static_cast<Page*>(page)->FocusLost();
                                     return EM_FALSE;
                                 });
    // The screen as it is before the program starts (a follower's waits for the stream).
    page->AskFrame();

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
    page->Network(&game);
    if (role == Role::Follower) {
        page->Follow(&game);
        machine.Follow(&game.Follower());
        StartFollowing(std::move(program), machine, game.Follower(),
                       game.Options().settingsFileName);
    }
    game.Start();
}
