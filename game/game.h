#pragma once
// kormivex, the arena game: its program-wide state and the procedures of its rounds.
// Every procedure works on one Game: the state of one program run, zero when it starts,
// with the DOS services and the graphics surface it runs on.

#include <array>
#include <cstdint>

#include "dos/dos.h"
#include "dos/graph.h"
#include "game/real6.h"
#include "settings/settings.h"

// Per-player values, indexed by player number 1..4; slot 0 is unused.
using PerPlayer = std::array<int16_t, 5>;

// The game's program-wide variables, in their order of declaration.
struct GameState {
    PerPlayer x{}, y{};          // head positions; y grows downwards
    PerPlayer score{};           // rounds won; in team mode entries 1 and 2 are the teams'
    PerPlayer prevX{}, prevY{};  // head positions before the frame's move
    PerPlayer dir{};             // Direction
    PerPlayer alive{};           // 1 riding, 0 eliminated
    PerPlayer hit{};             // colour found ahead in this frame; 0 clear
    int16_t playerCount = 0;
    int16_t victim = 0;
    int16_t step = 0;
    int16_t aliveCount = 0;
    int16_t winner = 0;
    int16_t winningTeam = 0;
    int32_t speedCount = 0;
    Real6 testPasses;
    uint16_t hour = 0, minute = 0, startSecond = 0, nowSecond = 0, hundredths = 0;
    uint8_t lastKey = 0;
    bool teamMode = false;
    int16_t graphDriver = 0, graphMode = 0;
    Settings settings;  // keys and modeName
    int16_t screenWidth = 0, screenHeight = 0;
};

struct Game : GameState {
    Game(Dos& dos, Graph& graph) : dos(dos), graph(graph) {}
    Dos& dos;
    Graph& graph;
};

// The whole program, from start-up to its end.
void KormivexMain(Dos& dos);

void ShowMissingSettingsScreen(Game& game);
void AskPlayerCount(Game& game);
// The cycle of rounds, without end.
void PlayRounds(Game& game);
// One round: all players riding again, the arena set up, frames until the results.
void RunRound(Game& game);
void SetupRound(Game& game);
void PlayRound(Game& game);
void RunFrame(Game& game);
void PollSteering(Game& game);
void EliminatePlayer(Game& game, int16_t player);
void ShowResults(Game& game);
void CalibrateSpeed(Game& game);

// A Real6 truncated toward zero; a value beyond 32 bits ends the program with error 207.
int32_t Trunc(Game& game, Real6 value);
