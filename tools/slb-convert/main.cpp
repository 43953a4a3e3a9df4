// bolt-slb-convert PROJECT.sld OUT.slb
// Converts an editor layout project (XML) into a binary layout file. Exits with 0 when the file is
// written (a node of a kind no reader knows is a warning naming the file and the line), 1 with an
// error on standard error when the project does not convert (not well-formed XML names the line),
// 2 on wrong use.

#include <cstdio>
#include <string>

#include "bolt/editor-support/layout/converter/SlbProjectFile.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: bolt-slb-convert PROJECT.sld OUT.slb\n"
        "Converts an editor layout project (XML) into a binary layout file.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    if (answered >= 0) return answered;
    if (argc != 3) return tool_usage::wrongUse(kUsage);
    // The output's folder is made when missing; one that cannot be is named with the reason.
    if (!tool_output::prepare("error: bolt-slb-convert", argv[2])) return 1;
    std::string error;
    if (!studio::writeSlbFromProject(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "error: bolt-slb-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
