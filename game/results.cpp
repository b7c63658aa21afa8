/*
 * Closes the graphics screen, finds the round's winner from the alive flags, adds one to a score
 * and shows the totals until SPACE is pressed.
 */
#include "game/game.h"
#include "pc/video/cp437.h"

void ShowResults(Game& game) {
    Dos& dos = game.dos;
    game.graph.CloseGraph();
    dos.ClrScr();
    // The highest number still alive is kept; if partners 3 and 4 both survive, 4 still gives team
    // 2.
    for (int p = 1; p <= game.playerCount; ++p)
        if (game.alive[p] == 1) game.winner = static_cast<int16_t>(p);

    if (game.teamMode) {
        game.winningTeam = game.winner <= 2 ? 1 : 2;
        dos.WriteLn("A equipa vitoriosa é a "_cp437, game.winningTeam, "!");
        ++game.score[game.winningTeam];
        dos.WriteLn();
        for (int t = 1; t <= 2; ++t) dos.WriteLn("Equipa ", t, " - ", game.score[t]);
    } else {
        dos.WriteLn("O vitorioso é o jogador "_cp437, game.winner, "!");
        ++game.score[game.winner];
        dos.WriteLn();
        for (int p = 1; p <= game.playerCount; ++p)
            dos.WriteLn("Jogador ", p, " - ", game.score[p]);
    }
    dos.WriteLn();
    dos.WriteLn("Carregue em SPACE");

    // Other keys are read and dropped, so they don't stay in the buffer.
    do {
        while (!dos.KeyPressed()) {
        }
        game.lastKey = dos.ReadKey();
    } while (game.lastKey != ' ');
}
