#pragma once
// The command line of a benchmark that prints rows of a table: --condition TEXT (its rows' first
// column, "-" without it), --no-header (rows only, to follow another run's), and numbers.

#include <cstdlib>
#include <string>
#include <vector>

struct TableArguments {
    std::string condition = "-";
    bool header = true;
    std::vector<int> numbers;
};

inline TableArguments ParseTableArguments(int argc, char** argv) {
    TableArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--condition" && i + 1 < argc)
            arguments.condition = argv[++i];
        else if (arg == "--no-header")
            arguments.header = false;
        else
            arguments.numbers.push_back(std::atoi(argv[i]));
    }
    return arguments;
}
