// Writes the demo's scores screen as a builder file: make-scores-screen OUT_DIR NAME writes
// OUT_DIR/NAME.btbi (OUT_DIR made when missing). A dark panel with its title, a slot for the
// slider (tag 1) and a slot for the table of scores (tag 2); the script puts the slider and the
// table into the slots, at their sizes.

#include <string>
#include <vector>

#include "tests/editor-support/builder/BtbiWriter.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace {

using namespace btbi_writer;

Node slot(int tag, float x, float y, float width, float height) {
    Node node("BTNode");
    node.properties.push_back(prop::position("position", x, y));
    node.properties.push_back(prop::size("contentSize", width, height));
    node.properties.push_back(prop::integer("tag", tag));
    return node;
}

File scoresScreen() {
    File file;
    file.root = Node("BTLayerColor");
    file.root.properties.push_back(prop::size("contentSize", 400, 260));
    file.root.properties.push_back(prop::colour("color", 24, 32, 64));
    file.root.properties.push_back(prop::byteValue("opacity", 235));

    Node title("BTLabelBMFont");
    title.properties.push_back(prop::position("position", 200, 236));
    title.properties.push_back(prop::bitmapFont("fntFile", "fonts/score.fnt"));
    title.properties.push_back(prop::text("string", "SCORES"));
    file.root.children.push_back(title);

    file.root.children.push_back(slot(1, 20, 186, 360, 30));
    file.root.children.push_back(slot(2, 20, 10, 360, 168));
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: make-scores-screen OUT_DIR NAME\n"
        "Writes the demo's scores screen, the builder file OUT_DIR/NAME.btbi.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    if (answered >= 0) return answered;
    if (argc != 3) return tool_usage::wrongUse(kUsage);
    const std::string path = std::string(argv[1]) + "/" + argv[2] + ".btbi";
    const std::vector<uint8_t> bytes = write(scoresScreen());
    return tool_output::writeFile("make-scores-screen", path, bytes.data(), bytes.size()) ? 0 : 1;
}
