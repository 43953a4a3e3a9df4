// bolt-bjson-write on armature files: the binary file it writes loads into the same definitions as
// the JSON file it was written from, whatever order the JSON gives its keys in.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn below so
// that the tool runs with the test's own environment.
extern char** environ;

namespace studio {
namespace bjson_write_tool_test {

// The tool's exit status, -1 when it did not exit normally.
int runTool(const std::vector<std::string>& arguments) {
    // The pointers lead into the strings of arguments, which outlive the spawn, so nothing is
    // copied. The const_cast is there because posix_spawn takes char* entries.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array has to end with a null pointer, since posix_spawn is given no count.
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so arguments[0] must be the tool's path and the list must
    // not be empty. It reports failure through its return value, where 0 means the child was
    // started.
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // WEXITSTATUS is meaningful only after a normal exit. A tool killed by a signal therefore
    // gives -1, which no real exit status (0 to 255) can be mistaken for.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Reads in binary mode because it also copies a PNG, whose bytes must arrive unchanged. A file
// that cannot be opened gives an empty string rather than an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Used for what the manager keeps in maps, whose key order says nothing about the definitions.
// What it keeps in vectors (displays, movement names, frames, contours) is printed in stored
// order, so a changed order there shows up as a difference.
template <class Record>
std::vector<std::string> sortedNames(const bolt::Map<std::string, Record*>& map) {
    std::vector<std::string> names = map.keys();
    std::sort(names.begin(), names.end());
    return names;
}

// Bones, sprite skins and frames share these fields. The colour is printed only when hasColor is
// set, so a colour that was read and one that was ignored give different text even where the
// channel values agree.
void describeBase(std::ostream& out, const BaseData& data) {
    out << " x=" << data.x << " y=" << data.y << " z=" << data.zOrder << " kX=" << data.skewX
        << " kY=" << data.skewY << " cX=" << data.scaleX << " cY=" << data.scaleY;
    if (data.hasColor)
        out << " argb=" << data.alpha << "," << data.red << "," << data.green << "," << data.blue;
}

// Every definition the manager holds, one line each, in an order that does not depend on the file's.
std::string describe(ArmatureDataManager* manager) {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so equal text means equal
    // values. It also makes 0.1f print as 0.100000001, which one of the expected lines below
    // relies on.
    out.precision(9);
    for (const std::string& name : sortedNames(manager->getArmatureDatas())) {
        ArmatureData* armature = manager->getArmatureData(name);
        out << "armature '" << name << "' version=" << armature->dataVersion << "\n";
        for (const std::string& boneName : sortedNames(armature->bones)) {
            BoneData* bone = armature->getBoneData(boneName);
            out << "  bone '" << boneName << "' parent='" << bone->parentName << "'";
            describeBase(out, *bone);
            out << "\n";
            for (DisplayData* display : bone->displays) {
                out << "    display " << display->displayType << " '" << display->displayName << "'";
                // Only sprite displays have a skin transform; for other kinds the cast gives null
                // and the line ends after type and name.
                if (auto* sprite = dynamic_cast<SpriteDisplayData*>(display))
                    describeBase(out, sprite->skinTransform);
                out << "\n";
            }
        }
    }
    for (const std::string& name : sortedNames(manager->getAnimationDatas())) {
        AnimationData* animation = manager->getAnimationData(name);
        out << "animation '" << name << "'\n";
        // Names come from the vector rather than from a sorted map, so the order of the movements
        // is compared too.
        for (const std::string& movementName : animation->movementNames) {
            MovementData* movement = animation->getMovement(movementName);
            out << "  movement '" << movementName << "' dr=" << movement->duration
                << " to=" << movement->durationTo << " drTW=" << movement->durationTween
                << " lp=" << movement->loop << " sc=" << movement->scale << " twE=" << movement->easingType
                << "\n";
            for (const std::string& trackName : sortedNames(movement->boneMovements)) {
                MovementBoneData* track = movement->getMovementBoneData(trackName);
                out << "    track '" << trackName << "' dl=" << track->delay << " dr=" << track->duration
                    << "\n";
                for (FrameData* frame : track->frames) {
                    out << "      frame fi=" << frame->frameIndex << " dr=" << frame->duration
                        << " dI=" << frame->displayIndex << " twE=" << frame->easingType
                        << " tween=" << frame->tweened << " bd=" << frame->blendFunc.src << ","
                        << frame->blendFunc.dst << " evt='" << frame->eventName << "' twEP=";
                    // Only the first easingParamCount entries are printed, so a frame without
                    // parameters ends in a bare "twEP=" and a different count changes the text.
                    for (int i = 0; i < frame->easingParamCount; ++i) out << frame->easingParams[i] << ";";
                    describeBase(out, *frame);
                    out << "\n";
                }
            }
        }
    }
    for (const std::string& name : sortedNames(manager->getTextureDatas())) {
        TextureData* texture = manager->getTextureData(name);
        out << "texture '" << name << "' " << texture->width << "x" << texture->height
            << " pivot=" << texture->pivotX << "," << texture->pivotY << "\n";
        for (ContourData* contour : texture->contours) {
            out << "  contour";
            for (const bolt::Vec2& vertex : contour->vertices)
                out << " (" << vertex.x << "," << vertex.y << ")";
            out << "\n";
        }
    }
    return out.str();
}

// Joins the two halves of each test: convert writes a binary file next to its JSON in the bundle
// folder, and definitionsOf turns either file into text that can be compared.
class BJsonWriteArmatureTest : public armature_test::ArmatureFilesTest {
protected:
    // What the manager holds after loading the bundle file alone.
    std::string definitionsOf(const std::string& relative) {
        // The order matters: the description has to be taken before the file is removed, and the
        // removal has to happen before the next file loads. Otherwise definitions left by the JSON
        // could stand in for ones the binary file failed to deliver.
        manager->addArmatureFileInfo(relative);
        const std::string definitions = describe(manager);
        manager->removeArmatureFileInfo(relative);
        EXPECT_TRUE(manager->getArmatureDatas().empty()) << relative << " left definitions behind";
        return definitions;
    }
    // Converts a bundle file with the tool; true when it exits with 0.
    bool convert(const std::string& from, const std::string& to) {
        // The tool gets full paths while the manager gets paths relative to the bundle. The parts
        // are joined without a separator, so folders.bundle has to end with one.
        return runTool({BOLT_BJSON_WRITE, folders.bundle + from, folders.bundle + to}) == 0;
    }
};

// The README's workflow on the bundle's own robot: "bolt-bjson-write robot.json robot.slb".
TEST_F(BJsonWriteArmatureTest, TheBundlesRobotLoadsFromTheFileTheToolWrites) {
    // The files are copied into the test's own bundle folder first, so the tool's output lands
    // there and not beside the project's originals.
    for (const char* file : {"robot.json", "robot.plist", "robot.png"})
        writeText(std::string("armatures/") + file,
                  readFile(std::string(BOLT_PROJECT_DIR "/bundle/armatures/") + file));
    ASSERT_TRUE(convert("armatures/robot.json", "armatures/robot.slb"));

    // The two ASSERTs make sure the JSON really produced definitions. Without them, two files that
    // both load as nothing would compare as equal.
    const std::string json = definitionsOf("armatures/robot.json");
    ASSERT_NE(json.find("armature 'robot'"), std::string::npos) << json;
    ASSERT_NE(json.find("bone 'body'"), std::string::npos) << json;
    EXPECT_EQ(definitionsOf("armatures/robot.slb"), json);

    // Compressed too.
    ASSERT_EQ(runTool({BOLT_BJSON_WRITE, folders.bundle + "armatures/robot.json",
                       folders.bundle + "armatures/robot-z.slb", "--compress"}),
              0);
    EXPECT_EQ(definitionsOf("armatures/robot-z.slb"), json);
}

// Each case is written as JSON, converted, loaded both ways and compared as text. The JSON result
// serves as the reference, and one expected line per case shows that the feature under test was
// really read.
TEST_F(BJsonWriteArmatureTest, KeysInAnyOrderLoadAsFromTheJson) {
    struct Case {
        const char* what;
        std::string json;
        const char* expected;  // a line the definitions must hold
    };
    // In the second case the bone's colour gives only g 10 and a 128 (plus an unrelated x), and
    // the missing channels come out as 255, hence argb=128,255,10,255 in the order alpha, red,
    // green, blue. In the fourth the missing version reads as 0.1. In the last, displayType
    // appears as 0 and then 1, and the expected line holds the 0.
    const std::vector<Case> cases = {
        {"the tests' character: name before version, displays without a skin",
         armature_test::characterJson("hero"), "display 1 'sword'"},
        {"every key out of the editor's order, the scale last",
         R"({"texture_data": [{"contour_data": [{"vertex": [{"y": 5, "x": 40}, {"x": 20}, {"y": 60, "x": 1}]}],
              "pY": 0.75, "name": "body", "width": 40, "height": 60}],
             "animation_data": [{"mov_data": [{"mov_bone_data": [{"frame_data": [
                 {"color": {"b": 4, "g": 3, "r": 2, "a": 1}, "fi": 0, "x": 1},
                 {"twEP": [0.1, 0.9], "fi": 3, "x": 4, "twE": -1, "evt": "step"}], "name": "body"}],
               "dr": 6, "name": "walk"}, {"sc": 2, "name": "rest"}], "name": "knight"}],
             "armature_data": [{"bone_data": [
                 {"display_data": [{"skin_data": [{"y": 4, "x": 3, "cY": 0.5}], "displayType": 0, "name": "body.png"}],
                  "color": {"g": 10, "a": 128, "x": 1}, "name": "body", "x": 2},
                 {"parent": "body", "name": "arm", "display_data": [
                   {"displayType": 1, "name": "lance"}, {"plist": "fire.plist", "displayType": 2}, {"name": "shield.png"}]}],
               "name": "knight", "version": 1.2}],
             "content_scale": 2})",
         "argb=128,255,10,255"},
        {"a file before version 1.1: objects first in bones and frames carry no colour",
         R"({"armature_data": [{"version": 1.0, "name": "old", "bone_data": [
               {"color": {"a": 9, "r": 9, "g": 9, "b": 9}, "name": "body", "display_data": [{"name": "body.png"}]},
               {"display_data": [{"name": "arm.png", "skin_data": [{"kX": 0.5}]}]}]}],
             "animation_data": [{"name": "old", "mov_data": [{"name": "idle", "dr": 2, "mov_bone_data": [
               {"name": "body", "frame_data": [{"twEP": [0.5], "fi": 0, "twE": -1}, {"color": {"a": 5}}]}]}]}]})",
         "display 0 'arm.png'"},
        {"an armature without version or name, a display that is not an object",
         R"({"armature_data": [{"bone_data": [{"name": "b", "display_data": [7, {"name": "b.png"}]}]}]})",
         "armature '' version=0.100000001"},
        {"names given twice: the first is read",
         R"({"armature_data": [{"name": "twice", "version": 1.2, "name": "other", "bone_data": [
               {"name": "b", "display_data": [{"name": "b.png", "displayType": 0, "displayType": 1}],
                "display_data": [{"name": "again.png"}]}]}],
             "armature_data": [{"name": "second", "version": 1.2, "bone_data": []}]})",
         "display 0 'b.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText("chars/c.json", c.json);
        // Every case reuses the same two paths. If a conversion failed and the loop went on, the
        // binary file of the previous case could be loaded instead, so a failure here ends the
        // test.
        ASSERT_TRUE(convert("chars/c.json", "chars/c.slb"));
        // The JSON is loaded and removed before the binary file is, so each description starts
        // from an emptied manager.
        const std::string json = definitionsOf("chars/c.json");
        EXPECT_NE(json.find(c.expected), std::string::npos) << json;
        EXPECT_EQ(definitionsOf("chars/c.slb"), json);
    }
}

}  // namespace bjson_write_tool_test
}  // namespace studio
