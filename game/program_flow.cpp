/*
 * Runs the program from start-up into an endless cycle of rounds. Settings are loaded and the
 * speed is measured first, then the number of players is asked once, before the first round. Each
 * round marks its players alive again and clears the text screen before the arena is set up and
 * played.
 */
#include "game/game.h"
#include "pc/video/cp437.h"

void KormivexMain(Dos& dos) {
    Graph graph(dos);
    Game game(dos, graph);

    dos.ClrScr();
    if (!LoadSettings(game.settings, dos)) ShowMissingSettingsScreen(game);
    CalibrateSpeed(game);
    dos.ClrScr();
    AskPlayerCount(game);
    // Scores are zeroed here and not in RunRound, so they add up from round to round.
    for (int p = 1; p <= game.playerCount; ++p) {
        game.score[p] = 0;
        game.alive[p] = 1;
    }
    PlayRounds(game);
}

void ShowMissingSettingsScreen(Game& game) {
    game.dos.ClrScr();
    game.dos.WriteLn("Ficheiro de configuraçäo (KORMIVEX.CFG) inexistente."_cp437);
    game.dos.WriteLn("Execute o programa de configuraçäo KXCFG.EXE primeiro."_cp437);
    // The key is not taken: it is still in the keyboard buffer when the program ends.
    while (!game.dos.KeyPressed()) {
    }
    game.dos.Exit(0);
}

void AskPlayerCount(Game& game) {
    Dos& dos = game.dos;
    dos.WriteLn("         ***   ***   ***   ***   KORMIVEX 2.99ß3   ***   ***   ***   ***"_cp437);
    dos.WriteLn("                               uma produçäo KORMIVEX"_cp437);
    dos.WriteLn("                             feita para pilotos sem medo"_cp437);
    dos.WriteLn();
    dos.WriteLn(
        "Quantos jogadores desejam ter a mais emocionante experiência das suas vidas?"_cp437);
    dos.WriteLn();
    dos.WriteLn("Responda (2-4) ou \"5\" para o modo de 2 equipas de 2 jogadores cada.");
    dos.WriteLn();
    dos.WriteLn("Escreva \"0\" para sair para o DOS.");

    game.teamMode = false;
    for (;;) {
        game.playerCount = dos.ReadInt();
        if (game.playerCount == 0) dos.Exit(0);
        if (game.playerCount >= 2 && game.playerCount <= 5) break;
    }
    // Answer 5 is a mode, not a count: it becomes four players with teamMode set, so loops up to
    // playerCount stay within the PerPlayer slots.
    if (game.playerCount == 5) {
        game.playerCount = 4;
        game.teamMode = true;
    }
}

void PlayRounds(Game& game) {
    for (;;) RunRound(game);
}

void RunRound(Game& game) {
    game.dos.ClrScr();
    for (int p = 1; p <= game.playerCount; ++p) game.alive[p] = 1;
    // Must equal the number of alive flags just set.
    game.aliveCount = game.playerCount;
    SetupRound(game);
    PlayRound(game);
}

int32_t Trunc(Game& game, Real6 value) {
    std::optional<int32_t> whole = value.Trunc();
    // RunError must not return, since whole is empty here and is dereferenced next.
    if (!whole) game.dos.RunError(207, "real to integer conversion");
    return *whole;
}
