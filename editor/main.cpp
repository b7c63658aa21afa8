// kxcfg in its window.
#include "editor/editor.h"
#include "platform/sdl/window_entry.h"

int main(int argc, char** argv) {
    return RunWindowEntry({"kxcfg", KxcfgMain, kSettingsFileName, nullptr}, argc, argv);
}
