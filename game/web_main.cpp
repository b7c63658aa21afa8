// kormivex in the web page.
#include "game/game.h"
#include "platform/web/run_in_page.h"

int main() { RunInPage(KormivexMain); }
