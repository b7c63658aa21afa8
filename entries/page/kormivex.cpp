// kormivex in the web page.
#include "dos/program.h"
#include "game/game.h"
#include "machines/page/run_in_page.h"

int main() { RunInPage(ProgramOnMachine(KormivexMain)); }
