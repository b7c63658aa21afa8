// The cost of one frame of play apart from its delay: RunFrame with speedCount 0 on the
// headless machine, 2 and 4 players riding an empty arena, with the allocations it makes.

#include <benchmark/benchmark.h>

#include <sstream>

#include "game/game.h"
#include "machines/headless/headless_machine.h"
#include "tests/support/heap_count.h"

namespace {

void RunFrames(benchmark::State& state) {
    HeadlessOptions options;
    // Every key check finds no key.
    options.keys.AddWait(UINT32_MAX);
    HeadlessMachine machine(std::move(options));
    std::ostringstream out;
    Dos dos(machine, out);
    Graph graph(dos);
    Game game(dos, graph);
    game.settings.modeName = "vga";
    game.playerCount = static_cast<int16_t>(state.range(0));
    game.speedCount = 0;

    auto newRound = [&] {
        graph.CloseGraph();
        for (int p = 1; p <= game.playerCount; ++p) game.alive[p] = 1;
        game.aliveCount = game.playerCount;
        SetupRound(game);
        game.step = 1;
    };
    newRound();

    // The players ride up from row 444; a new round begins well before the first reaches the
    // top border.
    constexpr int kFramesPerRound = 400;
    int frame = 0;
    int64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        if (++frame == kFramesPerRound) {
            state.PauseTiming();
            newRound();
            frame = 0;
            state.ResumeTiming();
        }
        int64_t before = heap_count::Allocations();
        RunFrame(game);
        allocations += heap_count::Allocations() - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
}

}  // namespace

BENCHMARK(RunFrames)->Arg(2)->Arg(4);
BENCHMARK_MAIN();
