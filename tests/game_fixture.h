#pragma once
// A game on a headless machine for the tests of one procedure at a time: the test sets the
// state fields, calls the procedure and reads the variables, the framebuffer and the text
// screen. The keyboard is a key script; when it is spent the machine ends the program, so a
// procedure that waits for a key that never comes throws ProgramEnd{124}.

#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "machines/headless/screen_record.h"
#include "pc/scripts/key_script.h"

inline HeadlessOptions WithKeys(std::string_view keyScript, HeadlessOptions options = {}) {
    options.keys = ParseKeyScript(keyScript);
    return options;
}

struct GameFixture {
    explicit GameFixture(std::string_view keyScript = "", HeadlessOptions options = {})
        : machine(WithKeys(keyScript, std::move(options))) {}

    // Opens the 640x480 arena with nothing drawn on it, as the frame tests want it.
    void OpenVga() {
        game.graphDriver = Graph::kVga;
        game.graphMode = Graph::kVgaHi;
        graph.InitGraph(game.graphDriver, game.graphMode, ".");
        game.screenWidth = 640;
        game.screenHeight = 480;
    }

    Framebuffer& Picture() { return machine.video.graphics; }
    int Pixel(int x, int y) { return machine.video.graphics.At(x, y); }
    std::string Row(int row) { return ScreenRow(machine.video.text, row); }

    HeadlessMachine machine;
    std::ostringstream standardOutput;
    Dos dos{machine, standardOutput};
    Graph graph{dos};
    Game game{dos, graph};
};

// The status a call ended the program with, or -1 when it returned.
template <class Call>
int EndStatus(Call&& call) {
    try {
        call();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}
