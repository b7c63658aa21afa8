#pragma once
// Ending the process at once, from outside the program's own flow: the window closed, or the
// process was told to stop by a signal, and another thread ends the process with std::_Exit
// wherever the program is. A part of the program that must not be cut short holds that off
// while it runs; replacing a file is one, so the file is left whole, old or new, and no
// temporary file of the program's is left behind.

#include <functional>
#include <mutex>
#include <string_view>

// Held while a part of the program runs that an end at once must wait for.
[[nodiscard]] std::unique_lock<std::mutex> HoldOffEndAtOnce();

// What is written down before an end at once (`why` says what ended it, as "the window was
// closed"), and the status the process then ends with instead of `status`.
using EndAtOnceNote = std::function<int(int status, std::string_view why)>;
// Added before the program starts; an end at once calls the notes first, in the order they
// were added, each given the status the one before gave.
void NoteBeforeEndingAtOnce(EndAtOnceNote note);

// Ends the process at once with `status` (or the note's), once no part that holds it off is
// running, and keeps any from starting from then on; pending standard output is written first.
[[noreturn]] void EndProcessAtOnce(int status, std::string_view why);

// Told once the program's status is known while the process still goes on (the window showing
// its report): an end at once from then on ends with that status.
void ProgramEndedWith(int status);

// Called once the program has ended by itself: if an end at once was asked for while a part
// held it off, and the program reached its own end first, that end comes now, with its
// status; otherwise this returns.
void EndAtOnceIfAsked();
