// kxcfg in its window.
#include "editor/editor.h"
#include "entries/window/kxcfg_icon.h"
#include "entries/window/window_entry.h"

int main(int argc, char** argv) {
    // The two false values leave out the pads' steering and the network game, unlike kormivex.
    return RunWindowEntry(
        {"kxcfg", KxcfgMain, false, false, KX_INSTALLED, KX_WINDOW_CLASS, &kWindowIcon}, argc,
        argv);
}
