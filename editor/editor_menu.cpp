/*
 * Drives the settings editor from start to exit. The settings are loaded first, with a notice
 * screen when there are none to load; then the menu loops, handing each choice to a screen that
 * edits the shared EditorState. The menu's last answer stays in that state and decides, after the
 * loop, whether the settings are saved.
 */
#include "dos/dos.h"
#include "editor/editor.h"
#include "pc/video/cp437.h"

void KxcfgMain(Dos& dos) {
    EditorState editor;
    if (!LoadSettings(editor.settings, dos)) ShowMissingFileScreen(dos);
    EditorMenu(dos, editor);
    // The menu also returns on 9, which skips this and drops the changes.
    if (editor.menuChoice == 0) SaveSettings(editor.settings, dos);
    dos.Exit(0);
}

void ShowMissingFileScreen(Dos& dos) {
    dos.ClrScr();
    dos.WriteLn("Ficheiro de configuraçäo (KORMIVEX.CFG) inexistente."_cp437);
    dos.WriteLn("Todas as teclas dos 4 jogadores teräo de ser"_cp437);
    dos.WriteLn("especificadas, tal como o modo gráfico, antes de sair"_cp437);
    dos.WriteLn("do programa de configuraçäo."_cp437);
    // The key is left in the keyboard buffer: it becomes the first key of the menu's answer.
    while (!dos.KeyPressed()) {
    }
}

namespace {

void DrawMenu(Dos& dos) {
    dos.ClrScr();
    dos.WriteLn("     KORMIVEX - configuraçäo (versäo 1.0)"_cp437);
    dos.WriteLn();
    dos.WriteLn();
    dos.WriteLn("1-Alterar teclas do jogador 1");
    dos.WriteLn("2-Alterar teclas do jogador 2");
    dos.WriteLn("3-Alterar teclas do jogador 3");
    dos.WriteLn("4-Alterar teclas do jogador 4");
    dos.WriteLn();
    dos.WriteLn("5-Alterar o modo gráfico"_cp437);
    dos.WriteLn();
    dos.WriteLn();
    dos.WriteLn();
    dos.WriteLn("9-Abortar configuraçäo e sair para o DOS"_cp437);
    dos.WriteLn();
    dos.WriteLn("0-Gravar configuraçäo e sair para o DOS"_cp437);
    dos.WriteLn();
}

bool IsMenuAnswer(int16_t choice) { return (choice >= 0 && choice <= 5) || choice == 9; }

}  // namespace

void EditorMenu(Dos& dos, EditorState& editor) {
    for (;;) {
        DrawMenu(dos);
        // A number off the menu repeats only the prompt; the menu itself is redrawn after a chosen
        // screen returns.
        do {
            dos.Write("Escolha (1-5,9,0):");
            editor.menuChoice = dos.ReadInt();
        } while (!IsMenuAnswer(editor.menuChoice));

        // The answer doubles as the player number: 3 captures the keys of player 3. Only 0 and 9
        // are left for the return.
        if (editor.menuChoice >= 1 && editor.menuChoice <= 4)
            CaptureKeys(dos, editor, editor.menuChoice);
        else if (editor.menuChoice == 5)
            ChooseGraphicsMode(dos, editor);
        else
            return;
    }
}
