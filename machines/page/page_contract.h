#pragma once
// The contract between the page machine's C++ and the page's JavaScript (web/page.js): every
// name that crosses between them, declared here, each with what it carries and on which thread.
// page.js defines the Module.kx* functions in one spot that points here; a name changed on one
// side is changed on the other.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/video/screen_picture.h"

// --- The page's elements that the C++ names (web/index.html) ---

// The canvas the program's screen is drawn on; its key and focus events are the keyboard.
inline constexpr const char* kPageScreen = "#screen";
// What the picture fills, black around it; its size in CSS pixels places the picture.
inline constexpr const char* kPageStage = "#stage";

// --- Calls into the page: functions of `Module`, defined in page.js ---

// Module.kxPlace(width, height, scaleX, scaleY, targetWidth, targetHeight), on the page's
// thread at an animation frame: the picture is now `picture` pixels, which the canvas repeats
// each `place.scaleX` x `place.scaleY` times and the browser filters linearly to `place.target`
// device pixels. A kxShow of the whole picture follows at once.
void PagePlace(PixelSize picture, const PicturePlacement& place);

// Module.kxShow(bytes, rects, drawMs), on the page's thread at an animation frame: parts of
// the canvas, where alone the picture placed last changed. `rects` (an Int32Array) holds each
// part's x, y, width and height in the canvas's pixels, `bytes` their pixels as the canvas
// holds them (each picture pixel repeated scaleX x scaleY times), one part after another, row
// by row, 4 bytes each (RGBA); both are copies. `drawMs` is what the C++ spent on the frame,
// for the benchmark.
void PageShow(std::span<const uint8_t> rgba, std::span<const PixelRect> parts, double drawMs);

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

// Network play (NETWORK.md). The relay's WebSocket is the page's: page.js opens it at the
// relay's address before the program starts, and holds what is sent until it is open.

// Module.kxRelaySend(bytes), on the page's thread: one binary message to the relay (a copy of
// `bytes`).
void PageRelaySend(std::span<const uint8_t> bytes);

// Module.kxRoomOpened(code), on the page's thread: the host's room is open under `code`; the
// page shows how others join it.
void PageRoomOpened(std::string_view code);

// Module.kxSeated(player), on the page's thread: this follower steers `player` (2..4), or, for
// 0, is in the room without a seat (its keys steer nobody).
void PageSeated(int player);

// Module.kxLagShown(text), on the page's thread: the network game's lag as the player reads it
// (a host's: each remote player's, "player 2: 45 ms, player 3: 60 ms"; a follower's: "round
// trip 45 ms - player 3: 60 ms"), empty while none is known; called when it changes.
void PageLagShown(std::string_view text);

// Module.kxNetworkNotice(text), from any thread, run on the page's: something of the network
// game the player must know (a refused or closed room, a cut stream, a difference from the
// host's game), in the page's words.
void PageNetworkNotice(const std::string& text);

// --- Calls out of the page: exported C functions, Module._NAME in page.js ---

// Module._kx_files_kept(answer, error), on the page's thread: the answer to PageKeepFiles,
// 0 when the files are stored, else the errno the program's save gets (refusedError).
extern "C" void kx_files_kept(KeepFilesAnswer* answer, int error);

// Module._kx_relay_heard(bytes, size), on the page's thread: one binary message from the relay,
// `size` bytes at `bytes` (memory of the module's, which the page frees after the call).
extern "C" void kx_relay_heard(const uint8_t* bytes, int size);

// Module._kx_relay_closed(), on the page's thread: the WebSocket closed, or never opened.
extern "C" void kx_relay_closed();

// Module._kx_stage_resized(), on the page's thread: #stage changed its size in device pixels
// (the window's size, full screen, the device-pixel ratio); the next frame places the picture
// anew.
extern "C" void kx_stage_resized();

// --- What the C++ takes from the page's Module as emscripten defines it ---
//
// - print: the program's standard output (its run-time error report), shown under the screen.
// - FS (EXPORTED_RUNTIME_METHODS) with IDBFS (-lidbfs.js), mounted at kxSettingsStore.folder
//   (web/settings-store.js) and made the current folder before the program starts: the folder
//   where the programs open kormivex.cfg. A follower's folder is a plain memory folder instead,
//   which holds only the host's settings file.
// - arguments (main's): none; ["host"] to host a network game at the relay; ["join", CODE,
//   PLAYER] to follow room CODE, asking for PLAYER ("0": any).
