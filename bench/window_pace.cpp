// The pace of play in the window (run it under Xvfb, or on a desktop): the game's speed test,
// then rounds of players riding up into the border, on the window's machine with its own two
// threads. A third thread follows player 1's head up its column in the video memory, noting
// when each row is first drawn (one row a frame), and answers the player count and each
// results screen.
//
//   window_pace [--condition TEXT] [--no-header] PLAYERS ROUNDS      (default 2 and 2)
//
// One table row for each round.

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/frame_times.h"
#include "bench/table_arguments.h"
#include "bench/window_rounds.h"
#include "dos/dos.h"
#include "dos/program.h"
#include "machines/window/run_in_window.h"

namespace {

using Clock = std::chrono::steady_clock;

int players = 2;
int rounds = 2;
int32_t speedCount = 0;
std::vector<std::vector<Clock::time_point>> rows;  // per round, when each row was drawn

// Watches the video memory every millisecond until `done`.
void Follow(Machine& machine, const std::atomic<bool>& done) {
    // The start pixel is drawn before the first frame, after work the round's set-up does beyond
    // the model: the rows are timed from the first frame's on.
    int top = kPlayerOneStartRow;
    bool inRound = false;
    while (!done.load()) {
        const bool graphics = RoundShown(machine);
        int found = top;
        if (graphics) {
            auto lock = machine.video.Lock();
            const Framebuffer& fb = machine.video.graphics;
            while (found > 5 && fb.At(kPlayerOneColumn, found - 1) == kPlayerOneColor) --found;
        }
        const auto now = Clock::now();
        if (graphics && !inRound) {
            inRound = true;
            top = kPlayerOneStartRow;
            rows.emplace_back();
            continue;
        }
        if (!graphics && inRound) {
            inRound = false;
            AnswerResults(machine);
        }
        for (; inRound && top > found; --top) rows.back().push_back(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Play(Dos& dos) {
    speedCount = PlayWatched(
        dos, players, {}, [](int round) { return round < rounds; }, Follow);
}

}  // namespace

int main(int argc, char** argv) {
    const TableArguments arguments = ParseTableArguments(argc, argv);
    const std::vector<int>& numbers = arguments.numbers;
    if (numbers.size() > 0) players = numbers[0];
    if (numbers.size() > 1) rounds = numbers[1];

    const int status = RunInWindow("window_pace", ProgramOnMachine(Play));
    if (status != 0) return status;
    if (arguments.header) {
        std::printf(
            "| condition | players | round | speedCount | frames | frame median ms | "
            "p10 ms | p90 ms | pixels/s |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() < 3) {
            std::fprintf(stderr, "window_pace: round %zu had too few frames\n", r + 1);
            return 1;
        }
        const FramePace pace = PaceOf(rows[r]);
        std::printf("| %s | %d | %zu | %d | %zu | %.2f | %.2f | %.2f | %.2f |\n",
                    arguments.condition.c_str(), players, r + 1, speedCount, rows[r].size(),
                    pace.medianMs, pace.p10Ms, pace.p90Ms, pace.pixelsPerSecond);
    }
    return 0;
}
