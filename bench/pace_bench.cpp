// Pace of play on the real clock, with no window: the game's own speed test, then real rounds
// of 2 and 4 players riding up into the border, timed frame by frame.
//
//   pace_bench [--condition TEXT] [--no-header] [players...]      (default: 2 4)
//
// One table row for each start of the game, the condition (e.g. "idle") in its first column;
// --no-header leaves out the table's head, so that runs under different conditions make one
// table.
// Prints how far into its first second the speed test started (the clock starts at midnight
// when the program does, so always just after 0:00:00.00), how long it counted (to the first
// reading of the third second after), speedCount, the frame period (median, 10th and 90th
// percentiles) over every frame of the round, pixels per second, and what one pass of the
// speed test and one pass of the frame delay cost, and their ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/program.h"
#include "game/game.h"
#include "pc/bios_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// The real time of day and real sleeps; the keyboard holds the answer to the player count,
// and each steering poll of a round is timed. The run ends at the first round's results.
class PaceMachine : public Machine {
  public:
    explicit PaceMachine(int players) {
        keyboard.Push({static_cast<uint8_t>('0' + players), 0});
        keyboard.Push({13, 0});
    }

    void KeyboardIdle() override {
        bool graphics;
        {
            auto lock = video.Lock();
            graphics = video.graphicsShown;
        }
        if (!graphics) throw ProgramEnd{0};  // the results screen: the round is over
        if (polls_++ % 3 == 0) frameStarts_.push_back(Clock::now());
    }
    void AwaitKey() override { throw ProgramEnd{0}; }
    TimeOfDay Clock() override {
        TimeOfDay now = ticks_.Now();
        // The speed test starts at its first reading of second 55 or less and ends at its first
        // reading of the third second after.
        if (!startPhase_ && now.second <= 55) {
            startPhase_ = now.hundredths / 100.0;
            startSecond_ = now.second;
            testStart_ = Clock::now();
        } else if (startPhase_ && !testSeconds_ && now.second == startSecond_ + 3) {
            testSeconds_ = std::chrono::duration<double>(Clock::now() - testStart_).count();
        }
        return now;
    }
    double StartPhase() const { return startPhase_.value_or(0); }
    double TestSeconds() const { return testSeconds_.value_or(0); }
    void Sleep(uint16_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    std::vector<double> FramePeriodsMs() const {
        std::vector<double> periods;
        for (size_t i = 1; i < frameStarts_.size(); ++i)
            periods.push_back(
                std::chrono::duration<double, std::milli>(frameStarts_[i] - frameStarts_[i - 1])
                    .count());
        return periods;
    }

  private:
    BiosTickClock ticks_;
    uint64_t polls_ = 0;
    std::optional<double> startPhase_;
    uint16_t startSecond_ = 0;
    Clock::time_point testStart_;
    std::optional<double> testSeconds_;
    std::vector<Clock::time_point> frameStarts_;
};

// The game's start-up as the program runs it (speed test, player count), then one round;
// speedCount is kept for the report.
int32_t speedCount = 0;

void PaceBody(Dos& dos) {
    Graph graph(dos);
    Game game(dos, graph);
    game.settings.modeName = "vga";
    CalibrateSpeed(game);
    speedCount = game.speedCount;
    dos.ClrScr();
    AskPlayerCount(game);
    RunRound(game);
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> playerCounts;
    std::string condition = "-";
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--condition" && i + 1 < argc)
            condition = argv[++i];
        else if (arg == "--no-header")
            header = false;
        else
            playerCounts.push_back(std::atoi(argv[i]));
    }
    if (playerCounts.empty()) playerCounts = {2, 4};

    if (header) {
        std::printf(
            "| condition | players | speed test start phase | counted s | speedCount | frames | "
            "frame median ms | p10 ms | p90 ms | pixels/s | speed-test pass ns | delay pass ns | "
            "ratio |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (int players : playerCounts) {
        PaceMachine machine(players);
        std::ostringstream out;
        RunProgram(machine, out, PaceBody);
        std::vector<double> periods = machine.FramePeriodsMs();
        if (periods.empty()) {
            std::fprintf(stderr, "pace_bench: no frames were timed\n");
            return 1;
        }
        double median = Percentile(periods, 0.5);
        // The speed test counted 3 * speedCount passes in TestSeconds(); a frame waits
        // 2 * speedCount delay passes.
        double speedPassNs = 1e9 * machine.TestSeconds() / (3.0 * speedCount);
        double delayPassNs = 1e6 * median / (2.0 * speedCount);
        std::printf(
            "| %s | %d | %.2f s | %.3f | %d | %zu | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %.1f "
            "|\n",
            condition.c_str(), players, machine.StartPhase(), machine.TestSeconds(), speedCount,
            periods.size(), median, Percentile(periods, 0.1), Percentile(periods, 0.9),
            1000.0 / median, speedPassNs, delayPassNs, speedPassNs / delayPassNs);
        std::fflush(stdout);
    }
    return 0;
}
