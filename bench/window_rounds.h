#pragma once
// Rounds of kormivex in the 640x480 mode for the benchmarks that watch them in the window: the
// speed test, the player count answered, then rounds, with a watcher on a thread of its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "dos/dos.h"
#include "game/game.h"
#include "pc/machine.h"

// Player 1 starts at (80, 444) in the 640x480 mode and rides up, drawing in colour 2.
inline constexpr int kPlayerOneColumn = 80;
inline constexpr int kPlayerOneStartRow = 444;
inline constexpr uint8_t kPlayerOneColor = 2;
inline constexpr int kArenaWidth = 640;

// Whether a round is on the screen: the arena's graphics are shown.
inline bool RoundShown(Machine& machine) {
    auto lock = machine.video.Lock();
    return machine.video.graphicsShown && machine.video.graphics.width == kArenaWidth;
}

// Answers a results screen, as a player's Space does.
inline void AnswerResults(Machine& machine) { machine.keyboard.Push({' ', 0x39}); }

// Runs the speed test, answers the player count with `players`, then plays rounds while
// `more(roundsPlayed)` says so, with `keys` for steering. `watch` runs on a thread of its own
// from the start until its `done` is set, after the last round; it answers the results
// screens (AnswerResults). Gives the speed test's speedCount.
inline int32_t PlayWatched(Dos& dos, int players, const SteeringKeys& keys,
                           const std::function<bool(int roundsPlayed)>& more,
                           const std::function<void(Machine&, const std::atomic<bool>&)>& watch) {
    Machine& machine = dos.GetMachine();
    std::atomic<bool> done{false};
    std::thread watcher([&] { watch(machine, done); });
    Graph graph(dos);
    Game game(dos, graph);
    game.settings.modeName = "vga";
    game.settings.keys = keys;
    machine.keyboard.Push({static_cast<uint8_t>('0' + players), 0});
    machine.keyboard.Push({13, 0x1C});
    CalibrateSpeed(game);
    dos.ClrScr();
    AskPlayerCount(game);
    for (int round = 0; more(round); ++round) RunRound(game);
    done.store(true);
    watcher.join();
    return game.speedCount;
}
