#pragma once
// Ending the process at once, from outside the program's own flow: the window closed, or the
// process was told to stop by a signal, and another thread ends the process with std::_Exit
// wherever the program is. A part of the program that must not be cut short holds that off
// while it runs; replacing a file is one, so the file is left whole, old or new, and no
// temporary file of the program's is left behind.

#include <mutex>

// Held while a part of the program runs that an end at once must wait for.
[[nodiscard]] std::unique_lock<std::mutex> HoldOffEndAtOnce();

// Called by whatever ends the process, right before it does: returns once no part that holds
// it off is running, and keeps any from starting, and any end at once from coming, from then on.
void WaitToEndAtOnce();

// Ends the process at once with `status`, once no part that holds it off is running; pending
// standard output is written first.
[[noreturn]] void EndProcessAtOnce(int status);
