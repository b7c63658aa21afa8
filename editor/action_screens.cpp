/*
 * Runs the editor's two question screens, one for a player's four steering keys and one for the
 * graphics mode. Both write their answers straight into the EditorState shared with the menu.
 * Nothing here touches the settings file, so the answers last only if the settings are saved after
 * the menu ends.
 */
#include "dos/dos.h"
#include "editor/editor.h"
#include "pc/video/cp437.h"

namespace {

// Indexed by the direction number itself, hence the null in place 0.
constexpr const char* kKeyPrompts[] = {
    nullptr,
    "Carregue na tecla para CIMA",
    "Carregue na tecla para a DIREITA",
    "Carregue na tecla para BAIXO",
    "Carregue na tecla para a ESQUERDA",
};

constexpr uint16_t kPauseMs = 200;

}  // namespace

void CaptureKeys(Dos& dos, EditorState& editor, int16_t player) {
    for (int direction = Up; direction <= Left; ++direction) {
        dos.ClrScr();
        dos.Delay(kPauseMs);
        dos.WriteLn(kKeyPrompts[direction]);
        while (!dos.KeyPressed()) {
        }
        editor.settings.keys[player][direction] = dos.ReadKey();
    }
    dos.ClrScr();
    dos.Delay(kPauseMs);
}

void ChooseGraphicsMode(Dos& dos, EditorState& editor) {
    dos.ClrScr();
    dos.WriteLn("Escolha o modo gráfico:"_cp437);
    dos.WriteLn();
    dos.WriteLn();
    dos.WriteLn("1-EGA  (640x350)");
    dos.WriteLn("2-VGA  (640x480)");
    dos.WriteLn("3-SVGA (800x600) - ATENCÄO! Necessita de uma placa SVGA de"_cp437);
    dos.WriteLn("                   pelo menos 512k e de um driver VESA instalado.");
    dos.WriteLn();
    dos.WriteLn();
    dos.WriteLn();
    // Asks again until the answer is 1 to 3, so the lookup below never reaches the table's null
    // entry; 2 gives "vga".
    do {
        dos.Write("Escolha (1-3):");
        editor.modeChoice = dos.ReadInt();
    } while (editor.modeChoice < 1 || editor.modeChoice > 3);

    static constexpr const char* kModeNames[] = {nullptr, "ega", "vga", "800"};
    editor.settings.modeName = kModeNames[editor.modeChoice];
}
