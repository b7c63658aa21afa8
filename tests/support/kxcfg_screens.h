#pragma once
// The texts of kxcfg's screens as the screen records show them (UTF-8), shared by the tests
// that run it in-process and through kxsim.

#include <string>
#include <vector>

inline const std::vector<std::string> kMissingFileScreen = {
    "Ficheiro de configuraçäo (KORMIVEX.CFG) inexistente.",
    "Todas as teclas dos 4 jogadores teräo de ser",
    "especificadas, tal como o modo gráfico, antes de sair",
    "do programa de configuraçäo.",
};

// The 16 lines of the menu, before its prompt.
inline const std::vector<std::string> kMenu = {
    "     KORMIVEX - configuraçäo (versäo 1.0)",
    "",
    "",
    "1-Alterar teclas do jogador 1",
    "2-Alterar teclas do jogador 2",
    "3-Alterar teclas do jogador 3",
    "4-Alterar teclas do jogador 4",
    "",
    "5-Alterar o modo gráfico",
    "",
    "",
    "",
    "9-Abortar configuraçäo e sair para o DOS",
    "",
    "0-Gravar configuraçäo e sair para o DOS",
    "",
};

inline constexpr const char* kMenuPrompt = "Escolha (1-5,9,0):";
