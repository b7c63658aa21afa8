// kxcfg in its window.
#include "editor/editor.h"
#include "platform/sdl/run_in_window.h"

int main() { return RunInWindow("kxcfg", KxcfgMain); }
