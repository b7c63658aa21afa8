// kxcfg in the web page.
#include "editor/editor.h"
#include "platform/web/run_in_page.h"

int main() { RunInPage(KxcfgMain); }
