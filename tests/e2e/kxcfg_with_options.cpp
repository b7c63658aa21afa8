// kxcfg in its window with the window options given as words, for the end-to-end tests of
// what the programs' command line will choose:
//   kx_kxcfg_with_options [integer-scaling] [fullscreen]
#include <cstring>
#include <iostream>

#include "editor/editor.h"
#include "platform/sdl/run_in_window.h"

int main(int argc, char** argv) {
    WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "integer-scaling") == 0) {
            options.integerScaling = true;
        } else if (std::strcmp(argv[i], "fullscreen") == 0) {
            options.fullscreen = true;
        } else {
            std::cerr << "kx_kxcfg_with_options: unknown option " << argv[i] << "\n";
            return 2;
        }
    }
    return RunInWindow("kxcfg", KxcfgMain, options);
}
