#pragma once

#include <string>
#include <vector>

namespace sim {

// The simulator's own flags, taken out of a program's command line before the program reads the
// rest:
//   --bundle=DIR  --documents=DIR  --device-config=FILE
//   --model=ID  --idiom=phone|pad  --languages=en,zh-Hans  --screen=WxH  --scale=N
// Flags may also be written as two words ("--bundle DIR").
struct CommandLineResult {
    bool ok = true;
    std::string error;              // set when ok is false
    std::vector<std::string> rest;  // arguments that are not the simulator's, in order
    bool documentsGiven = false;    // --documents named the Documents folder
};

// Applies the flags to sim::Device and sim::Paths. On error nothing is applied.
CommandLineResult applyCommandLine(int argc, const char* const* argv);

}  // namespace sim
