// make-btbi-sample: writes a small builder file (".btbi") with the fixture writer of the tests
// (tests/editor-support/builder/BtbiWriter.h): a script-controlled screen with a title, a button
// whose taps (touch up inside) call the document callback "onPress", and a plain node to hold a
// table view. A starting point for screens of our own: copy it and change the description.
//
//   make-btbi-sample OUT_FILE
//
// Every node is of a kind the shared node-loader library has from the start, the library a
// script's reader (bt.BTBProxy:create():createBTBReader()) uses, so the file loads from a script as
// it is. A kind outside that library (a "BTControlSlider", say) stops a script's load with "no
// corresponding node loader for" its name: such controls are made by the script and put into a
// slot, as the demo's scores screen does with its slider.

#include "tests/editor-support/builder/BtbiWriter.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace make_btbi_sample {

using namespace btbi_writer;

constexpr char kUsage[] =
    "usage: make-btbi-sample OUT_FILE\n"
    "Writes a small builder file to start a screen of your own from: a title, a button calling the\n"
    "document callback \"onPress\" when tapped and a node to hold a table view, all of kinds a\n"
    "script's reader loads.\n";

File screen() {
    File file;
    file.scriptControlled = true;
    file.root = Node("BTLayer");
    file.root.properties = {prop::size("contentSize", 100, 100, 1)};  // the whole parent

    Node title("BTLabelTTF");
    title.assignmentType = 1;
    title.assignmentName = "title";
    title.properties = {prop::position("position", 160, 40, 1),  // 40 points below the top
                        prop::text("string", "Scores"), prop::fontName("fontName", "Arial"),
                        prop::scaledFloat("fontSize", 24, 1)};

    Node button("BTControlButton");
    button.assignmentType = 1;
    button.assignmentName = "button";
    button.properties = {prop::position("position", 160, 80, 1), prop::string("title|1", "Play"),
                         prop::fontName("titleTTF|1", "Arial"), prop::scaledFloat("titleTTFSize|1", 20, 1),
                         prop::controlCallback("btControl", "onPress", 1, 1 << 5)};  // touch up inside

    Node table("BTNode");
    table.assignmentType = 1;
    table.assignmentName = "tableHolder";
    table.properties = {prop::position("position", 0, 0), prop::size("contentSize", 100, 120, 3)};

    file.root.children = {title, button, table};
    return file;
}

}  // namespace make_btbi_sample

int main(int argc, char** argv) {
    const int answered = tool_usage::answer(argc, argv, make_btbi_sample::kUsage);
    if (answered >= 0) return answered;
    if (argc != 2) return tool_usage::wrongUse(make_btbi_sample::kUsage);
    const std::vector<uint8_t> bytes = btbi_writer::write(make_btbi_sample::screen());
    return tool_output::writeFile("make-btbi-sample", argv[1], bytes.data(), bytes.size()) ? 0 : 1;
}
