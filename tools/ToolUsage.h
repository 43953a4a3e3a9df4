#pragma once

// The command-line tools' one way of answering their usage, before anything is read or written:
// "--help" or "-h" among the arguments prints it on standard output and ends the run with 0; an
// argument that starts with '-' and is none of the tool's own options ("-help", "--HELP",
// "--help=x", "-") is wrong use, like a wrong count of arguments: the usage goes to standard error
// and the run ends with 2. A tool must not take a near miss of an option for the name of a file to
// write.

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace tool_usage {

inline int wrongUse(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

// The status to end the run with when the arguments ask for the usage or hold a dash-word that is
// not one of `options`; -1 when the tool goes on to check its arguments' count and meaning.
inline int answer(int argc, char** argv, const char* usage, std::initializer_list<const char*> options = {}) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') continue;
        bool known = false;
        for (const char* option : options) known = known || std::strcmp(argv[i], option) == 0;
        if (!known) return wrongUse(usage);
    }
    return -1;
}

}  // namespace tool_usage
