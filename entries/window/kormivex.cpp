// kormivex in its window; the game controllers steer with the keys of its settings file.
#include "entries/window/kormivex_icon.h"
#include "entries/window/window_entry.h"
#include "game/game.h"

int main(int argc, char** argv) {
    return RunWindowEntry(
        {"kormivex", KormivexMain, true, true, KX_INSTALLED, KX_WINDOW_CLASS, &kWindowIcon}, argc,
        argv);
}
