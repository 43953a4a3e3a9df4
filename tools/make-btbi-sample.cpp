// make-btbi-sample: writes a small builder file (".btbi") with the fixture writer of the tests
// (tests/editor-support/builder/BtbiWriter.h): a script-controlled screen with a title, a slider
// and a plain node to hold a table view, the slider's value changes bound to the document callback
// "onSlide". A starting point for screens of our own: copy it and change the description.
//
//   make-btbi-sample OUT_FILE
//
// The slider is a "BTControlSlider" node, which is not among the standard loaders: the program
// that loads the file registers builder::ControlSliderLoader under that name first. Its images are
// the plain image files "slider-track.png", "slider-progress.png" and "slider-thumb.png" (an empty
// sprite sheet name means a plain image), looked up below the reader's root path.

#include <cstdio>
#include <fstream>

#include "tests/editor-support/builder/BtbiWriter.h"

namespace make_btbi_sample {

using namespace btbi_writer;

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

    Node slider("BTControlSlider");
    slider.assignmentType = 1;
    slider.assignmentName = "slider";
    slider.properties = {prop::position("position", 160, 80, 1),
                         prop::spriteFrame("backgroundSpriteFrame", "", "slider-track.png"),
                         prop::spriteFrame("progressSpriteFrame", "", "slider-progress.png"),
                         prop::spriteFrame("thumbSpriteFrame", "", "slider-thumb.png"),
                         prop::floatValue("minimumValue", 0),
                         prop::floatValue("maximumValue", 100),
                         prop::floatValue("value", 50),
                         prop::controlCallback("btControl", "onSlide", 1, 1 << 8)};  // value changed

    Node table("BTNode");
    table.assignmentType = 1;
    table.assignmentName = "tableHolder";
    table.properties = {prop::position("position", 0, 0), prop::size("contentSize", 100, 120, 3)};

    file.root.children = {title, slider, table};
    return file;
}

}  // namespace make_btbi_sample

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-btbi-sample OUT_FILE\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = btbi_writer::write(make_btbi_sample::screen());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make-btbi-sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
