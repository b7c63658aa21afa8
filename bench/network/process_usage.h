#pragma once
// What a process has used so far, from /proc: its processor time (user and system) and its
// resident memory.

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

struct ProcessUsage {
    double processorSeconds = 0;
    long residentKiB = 0;
};

inline ProcessUsage UsageOf(pid_t pid) {
    ProcessUsage usage;
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the name in parentheses, which may hold spaces: utime and stime are the
    // 14th and 15th of the line.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    long long userTicks = 0, systemTicks = 0;
    fields >> userTicks >> systemTicks;
    usage.processorSeconds =
        static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status(dir + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) usage.residentKiB = std::stol(line.substr(6));
    return usage;
}
