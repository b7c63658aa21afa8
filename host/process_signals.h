#pragma once
// The signals of the process as the programs need them. Those that ask a program to stop from
// outside (SIGTERM, SIGINT, SIGHUP) end it at once with status 255, as closing its window
// does: a save under way is finished first, so the settings file is whole and no temporary
// file is left. SIGXFSZ is ignored, so a write past the file size limit fails (disk full,
// error 101) instead of killing the process.

// Called at the start of main, before any other thread starts: the stop signals are then
// blocked in every thread, and one thread of their own takes them. A stop signal that was
// ignored when the process started (a background job's SIGINT, nohup's SIGHUP) stays ignored.
// Calls after the first do nothing.
void TakeProcessSignals();
