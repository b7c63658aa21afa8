// Pace of play on the real clock, with no window: the real-time machines' processor (a PC of a
// fixed speed kept to the wall clock), the game's own speed test, then real rounds of 2 and 4
// players riding up into the border, timed frame by frame.
//
//   pace_bench [--condition TEXT] [--no-header] [--rounds N] [players...]   (default: 2 4, 2)
//
// One table row for each round of each start of the game, the condition (e.g. "idle") in its
// first column; --no-header leaves out the table's head, so that runs under different
// conditions make one table. Prints how long the speed test took on the wall clock, speedCount,
// the frame period (median, 10th and 90th percentiles) and pixels per second over the round
// (from its first frame to its last), and how much of one core the program's thread used
// during the round.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/frame_times.h"
#include "dos/program.h"
#include "game/game.h"
#include "pc/realtime_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time this thread has used so far.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Round {
    std::vector<Clock::time_point> frameStarts;
    double cpuSeconds = 0;  // the program's, from the first frame to the last
};

// The real-time machine, its keyboard holding the answer to the player count; each round's
// frames are timed at their first steering poll, and the results screen is answered with
// Space until the last round's.
class PaceMachine : public RealTimeMachine {
  public:
    PaceMachine(int players, int rounds) : rounds_(rounds) {
        keyboard.Push({static_cast<uint8_t>('0' + players), 0});
        keyboard.Push({13, 0});
    }

    void KeyboardIdle() override {
        bool graphics;
        {
            auto lock = video.Lock();
            graphics = video.graphicsShown;
        }
        if (!graphics) {  // the results screen: the round is over
            if (inRound_) {
                inRound_ = false;
                played_.back().cpuSeconds = ThreadCpuSeconds() - roundCpuStart_;
            }
            if (static_cast<int>(played_.size()) == rounds_) throw ProgramEnd{0};
            keyboard.Push({' ', 0x39});
            return;
        }
        if (!inRound_) {
            inRound_ = true;
            polls_ = 0;
            played_.emplace_back();
            roundCpuStart_ = ThreadCpuSeconds();
        }
        if (polls_++ % 3 == 0) played_.back().frameStarts.push_back(Clock::now());
    }
    void AwaitKey() override { throw ProgramEnd{0}; }
    TimeOfDay Clock() override {
        if (readings_++ == 0) testStart_ = Clock::now();
        TimeOfDay now = RealTimeMachine::Clock();
        if (testSeconds_ == 0 && now.second == 3)
            testSeconds_ = std::chrono::duration<double>(Clock::now() - testStart_).count();
        return now;
    }
    double TestSeconds() const { return testSeconds_; }
    const std::vector<Round>& Rounds() const { return played_; }

  private:
    const int rounds_;
    std::vector<Round> played_;
    bool inRound_ = false;
    uint64_t polls_ = 0;
    double roundCpuStart_ = 0;
    uint64_t readings_ = 0;
    Clock::time_point testStart_;
    double testSeconds_ = 0;
};

int32_t speedCount = 0;

// The game as the program runs it, speedCount kept for the report.
void PaceBody(Dos& dos) {
    Graph graph(dos);
    Game game(dos, graph);
    game.settings.modeName = "vga";
    CalibrateSpeed(game);
    speedCount = game.speedCount;
    dos.ClrScr();
    AskPlayerCount(game);
    for (int p = 1; p <= game.playerCount; ++p) game.score[p] = 0;
    PlayRounds(game);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> playerCounts;
    std::string condition = "-";
    bool header = true;
    int rounds = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--condition" && i + 1 < argc)
            condition = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--no-header")
            header = false;
        else
            playerCounts.push_back(std::atoi(argv[i]));
    }
    if (playerCounts.empty()) playerCounts = {2, 4};

    if (header) {
        std::printf(
            "| condition | players | round | speed test s | speedCount | frames | frame median ms "
            "| "
            "p10 ms | p90 ms | pixels/s | program's thread, %% of a core |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (int players : playerCounts) {
        PaceMachine machine(players, rounds);
        std::ostringstream out;
        RunProgram(machine, out, PaceBody);
        if (machine.Rounds().empty()) {
            std::fprintf(stderr, "pace_bench: no round was played\n");
            return 1;
        }
        for (size_t r = 0; r < machine.Rounds().size(); ++r) {
            const Round& round = machine.Rounds()[r];
            const auto& starts = round.frameStarts;
            if (starts.size() < 3) {
                std::fprintf(stderr, "pace_bench: round %zu had too few frames\n", r + 1);
                return 1;
            }
            const FramePace pace = PaceOf(starts);
            std::printf("| %s | %d | %zu | %.3f | %d | %zu | %.2f | %.2f | %.2f | %.2f | %.2f |\n",
                        condition.c_str(), players, r + 1, machine.TestSeconds(), speedCount,
                        starts.size(), pace.medianMs, pace.p10Ms, pace.p90Ms, pace.pixelsPerSecond,
                        100.0 * round.cpuSeconds / Seconds(starts.back() - starts.front()));
        }
        std::fflush(stdout);
    }
    return 0;
}
