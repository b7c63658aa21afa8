#pragma once
// kxcfg, the settings editor: a numbered text menu that captures each player's four steering
// keys and the graphics mode, then saves them to kormivex.cfg (answer 0) or leaves (answer 9).

#include <cstdint>

#include "settings/settings.h"

class Dos;

// The editor's program-wide state; all zero when the program starts.
struct EditorState {
    Settings settings;
    int16_t menuChoice = 0;  // the last answer at the menu prompt
    int16_t modeChoice = 0;  // the last answer at the mode prompt
};

// The whole program, from console set-up to its exit.
void KxcfgMain(Dos& dos);

void ShowMissingFileScreen(Dos& dos);
// Shows the menu and runs the chosen screens until the answer is 9 or 0.
void EditorMenu(Dos& dos, EditorState& editor);
// Records the four steering keys of `player`, one key press per direction.
void CaptureKeys(Dos& dos, EditorState& editor, int16_t player);
// Asks for one of the three graphics modes and stores its mode text.
void ChooseGraphicsMode(Dos& dos, EditorState& editor);
