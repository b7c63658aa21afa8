// kormivex in its window.
#include "game/game.h"
#include "platform/sdl/run_in_window.h"

int main() { return RunInWindow("kormivex", KormivexMain); }
