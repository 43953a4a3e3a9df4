#pragma once

// The command-line tools' one way of answering their usage: "--help" or "-h" among the arguments
// prints it on standard output and ends the run with 0 before anything is read or written (a tool
// must not take "--help" for the name of a file to write); wrong use prints it on standard error
// and ends with 2.

#include <cstdio>
#include <cstring>

namespace tool_usage {

inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

inline int help(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

inline int wrongUse(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace tool_usage
