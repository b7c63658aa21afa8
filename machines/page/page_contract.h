#pragma once
// The contract between the page machine's C++ and the page's JavaScript (web/page.js): every
// name that crosses between them, declared here, each with what it carries and on which thread.
// page.js defines the Module.kx* functions in one spot that points here; a name changed on one
// side is changed on the other.

#include <cstdint>

#include "pc/screen_picture.h"

// --- The page's elements that the C++ names (web/index.html) ---

// The canvas the program's screen is drawn on; its key and focus events are the keyboard.
inline constexpr const char* kPageScreen = "#screen";
// What the picture fills, black around it; its size in CSS pixels places the picture.
inline constexpr const char* kPageStage = "#stage";

// --- Calls into the page: functions of `Module`, defined in page.js ---

// Module.kxShow(bytes, width, height, scaleX, scaleY, targetWidth, targetHeight, drawMs), on the
// page's thread at an animation frame: `rgba` holds `picture`'s pixels (4 bytes each, a copy
// of them is handed over); the canvas repeats each `place.scaleX` x `place.scaleY` times and the
// browser filters that linearly to `place.target` device pixels. `drawMs` is what the C++
// spent on the frame, for the benchmark.
void PageShow(const uint8_t* rgba, PixelSize picture, const PicturePlacement& place, double drawMs);

// Module.kxToggleFullscreen(), on the page's thread: Alt+Enter switches full screen.
void PageToggleFullscreen();

// A request to store the files, waited on by the program's thread until kx_files_kept answers.
struct KeepFilesAnswer;

// Module.kxKeepFiles(answer, refusedError), asked from the program's thread, run on the page's:
// store the current folder's files in the browser's storage; when the browser refuses, take
// back what was stored before. The page answers with kx_files_kept(answer, 0 or refusedError).
void PageKeepFiles(KeepFilesAnswer* answer, int refusedError);

// Module.kxEnded(status), from the program's thread to the page's: the program ended with the
// exit `status`; its last screen stays.
void PageEnded(int status);

// --- Calls out of the page: exported C functions, Module._NAME in page.js ---

// Module._kx_files_kept(answer, error), on the page's thread: the answer to PageKeepFiles,
// 0 when the files are stored, else the errno the program's save gets (refusedError).
extern "C" void kx_files_kept(KeepFilesAnswer* answer, int error);

// --- What the C++ takes from the page's Module as emscripten defines it ---
//
// - print: the program's standard output (its run-time error report), shown under the screen.
// - FS (EXPORTED_RUNTIME_METHODS) with IDBFS (-lidbfs.js), mounted at kxSettingsStore.folder
//   (web/settings-store.js) and made the current folder before the program starts: the folder
//   where the programs open kormivex.cfg.
