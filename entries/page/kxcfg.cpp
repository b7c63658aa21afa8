// kxcfg in the web page.
#include "dos/program.h"
#include "editor/editor.h"
#include "machines/page/run_in_page.h"

int main() { RunInPage(ProgramOnMachine(KxcfgMain)); }
