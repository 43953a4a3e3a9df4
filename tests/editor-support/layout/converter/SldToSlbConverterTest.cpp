/*
 * Tests the conversion of project XML held in memory into a layout buffer: which Content element
 * is chosen, how nodes get their class and options, which sprite sheets are listed, and where the
 * size and depth limits lie. Most tests build a text with project(), pass it to convert(), which
 * also verifies the buffer, and walk the resulting tree with typed options read through
 * nodeOptions(). The roots they get point into the builder owned by the shared converter, so a
 * root is read before the next conversion or deleteBuilder(). The simulator flag and the texture
 * list are also state of that converter; the fixture resets the flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "tests/editor-support/layout/converter/ConverterTestSupport.h"

namespace studio {
namespace converter_test {
namespace {

using SldToSlbConverterDocument = ConverterTest;

// Which "Content" element the walk converts: the first one without attributes met going down into
// first children and on to next siblings, never back up to a parent's later siblings.
TEST_F(SldToSlbConverterDocument, WalkConvertsTheFirstContentWithoutAttributes) {
    struct Case {
        const char* name;
        std::string xml;
        const char* customClassName;  // of the converted root node; null: nothing converts
        const char* version;
    };
    // The walk starts below the root element. In "nested content" the outer Content has a ctype
    // attribute, so the walk goes down and takes the inner one. In the later-sibling case it goes
    // down from Group to Leaf, finds neither child nor sibling there and ends, so the Content
    // beside Group is not reached. PropertyGroup has no children, so there the walk moves on to
    // its sibling Content and converts it, with version "1.2". A missing version or class name
    // reads as an empty string.
    const std::vector<Case> cases = {
        {"nested content", project("<ObjectData CustomClassName=\"inner\"/>"), "inner", "3.10"},
        {"outer content with attributes only",
         "<GameFile><Content ctype=\"GameProjectContent\"><ObjectData "
         "CustomClassName=\"outer\"/></Content></GameFile>",
         nullptr, nullptr},
        {"content as a later sibling of a visited parent",
         "<GameFile><Group><Leaf/></Group><Content><ObjectData "
         "CustomClassName=\"late\"/></Content></GameFile>",
         nullptr, nullptr},
        {"content as next sibling of a childless element",
         "<GameFile><PropertyGroup Version=\"1.2\"/><Content><ObjectData "
         "CustomClassName=\"next\"/></Content></GameFile>",
         "next", "1.2"},
        {"the root element itself is never the content",
         "<Content><ObjectData CustomClassName=\"root\"/></Content>", nullptr, nullptr},
        {"no version", "<GameFile><Content><ObjectData/></Content></GameFile>", "", ""},
        {"empty text", "", nullptr, nullptr},
        {"malformed text", "<GameFile><Content><ObjectData></Content>", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SlbRoot* root = convert(c.xml);
        // Texts that do not parse and texts without a usable Content look the same here: both give
        // a null root.
        if (c.customClassName == nullptr) {
            EXPECT_EQ(root, nullptr);
            continue;
        }
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->nodeTree(), nullptr);
        EXPECT_EQ(root->nodeTree()->customClassName()->str(), c.customClassName);
        EXPECT_EQ(root->version()->str(), c.version);
        // Without an Animation element the action is absent, but the animation and texture lists
        // are present and empty, so their size can be read directly.
        EXPECT_EQ(root->action(), nullptr);
        ASSERT_NE(root->animationList(), nullptr);
        EXPECT_EQ(root->animationList()->size(), 0u);
        ASSERT_NE(root->textures(), nullptr);
        EXPECT_EQ(root->texturePngs()->size(), 0u);
    }
}

TEST_F(SldToSlbConverterDocument, NodeTreeTakesClassesFromCtypeAndOnlyTheFirstChildren) {
    // Four nodes in the first Children list cover the cases: no ctype, a ctype with a reader and a
    // custom class, a ctype without a reader, and a ctype lacking the usual suffix. A second
    // Children element appears both under the root and under "probe", to show that it is skipped
    // at either level.
    const SlbRoot* root = convert(project(R"(
        <ObjectData Name="Scene" ctype="ConverterProbeObjectData">
          <Children>
            <AbstractNodeData Name="plain"/>
            <AbstractNodeData Name="probe" ctype="ConverterProbeObjectData" CustomClassName="MyProbe">
              <Children>
                <AbstractNodeData Name="grandchild" ctype="ConverterProbeObjectData"/>
              </Children>
              <Children>
                <AbstractNodeData Name="ignored" ctype="ConverterProbeObjectData"/>
              </Children>
            </AbstractNodeData>
            <AbstractNodeData Name="unknown" ctype="NoSuchClassObjectData">
              <Children><AbstractNodeData Name="kept" ctype="ConverterProbeObjectData"/></Children>
            </AbstractNodeData>
            <AbstractNodeData Name="suffix" ctype="ConverterProbe"/>
          </Children>
          <Children><AbstractNodeData Name="second list"/></Children>
        </ObjectData>)"));
    ASSERT_NE(root, nullptr);
    // Gives a readable placeholder instead of dereferencing null, so a node without valid options
    // fails its comparison with a clear message and the test goes on to the other nodes.
    auto probeName = [](const SlbNodeTree* node) {
        const SlbWidgetOptions* options = nodeOptions<SlbWidgetOptions>(node);
        return options != nullptr && options->name() != nullptr ? options->name()->str()
                                                                : std::string("(no options)");
    };
    const SlbNodeTree* tree = root->nodeTree();
    ASSERT_NE(tree, nullptr);
    // The root is a plain node whatever its ctype says.
    EXPECT_EQ(tree->classname()->str(), "Node");
    // An absent CustomClassName is written as an empty string, not left out, so it can be read
    // without a null check.
    EXPECT_EQ(tree->customClassName()->str(), "");
    ASSERT_EQ(tree->children()->size(), 4u);

    const SlbNodeTree* plain = tree->children()->Get(0);
    EXPECT_EQ(plain->classname()->str(), "Node");
    // A leaf still has a children vector, of size zero. Loops over the tree rely on this to stop
    // without testing for null.
    EXPECT_EQ(plain->children()->size(), 0u);

    const SlbNodeTree* probe = tree->children()->Get(1);
    EXPECT_EQ(probe->classname()->str(), "ConverterProbe");
    EXPECT_EQ(probe->customClassName()->str(), "MyProbe");
    EXPECT_EQ(probeName(probe), "probe");
    ASSERT_EQ(probe->children()->size(), 1u);
    EXPECT_EQ(probeName(probe->children()->Get(0)), "grandchild");

    // No reader: no options, children still converted.
    const SlbNodeTree* unknown = tree->children()->Get(2);
    EXPECT_EQ(unknown->classname()->str(), "NoSuchClass");
    EXPECT_EQ(unknown->options(), nullptr);
    ASSERT_EQ(unknown->children()->size(), 1u);
    EXPECT_EQ(probeName(unknown->children()->Get(0)), "kept");

    // A class type without "ObjectData" is the class name whole.
    const SlbNodeTree* suffix = tree->children()->Get(3);
    EXPECT_EQ(suffix->classname()->str(), "ConverterProbe");
    EXPECT_EQ(probeName(suffix), "suffix");
}

TEST_F(SldToSlbConverterDocument, EditorClassNamesAreMappedForTheReaderOnly) {
    // The mapping compares whole names and minds their case: "Panel" becomes "Layout", but "panel"
    // and "PanelX" come back unchanged, as does the empty name. Several editor names may share one
    // reader, as "TextArea" and "Label" do with "Text".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Panel", "Layout"},         {"TextArea", "Text"},
        {"TextButton", "Button"},    {"Label", "Text"},
        {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
        {"Button", "Button"},        {"", ""},
        {"panel", "panel"},          {"PanelX", "PanelX"},
    };
    for (const auto& name : names) EXPECT_EQ(SldToSlbConverter::mapEditorClassName(name.first), name.second);

    // "PanelObjectData" is first cut to "Panel" and only then mapped to "Layout" to find the
    // reader. Non-null options show that the mapped lookup succeeded, since a node without a
    // reader has none.
    const SlbRoot* root = convert(project(R"(
        <ObjectData>
          <Children>
            <AbstractNodeData Name="panel" ctype="PanelObjectData"/>
            <AbstractNodeData Name="font" ctype="LabelBMFontObjectData"/>
          </Children>
        </ObjectData>)"));
    ASSERT_NE(root, nullptr);
    const auto* children = root->nodeTree()->children();
    ASSERT_EQ(children->size(), 2u);
    // The tree keeps the editor's name; the options come from the reader of the mapped name.
    EXPECT_EQ(children->Get(0)->classname()->str(), "Panel");
    EXPECT_NE(children->Get(0)->options(), nullptr);
    EXPECT_EQ(children->Get(1)->classname()->str(), "LabelBMFont");
    EXPECT_NE(children->Get(1)->options(), nullptr);
}

TEST_F(SldToSlbConverterDocument, ProjectNodeKeepsItsPathAndSpeed) {
    struct Case {
        const char* attributes;
        const char* files;
        float speed;
        const char* fileName;
    };
    // A missing speed gives 1, while a text that is not a number gives 0, the same as an explicit
    // "0". The path is that of the last FileData that has one: in the third case "a.sld" is
    // replaced by "b.sld" and the element named Other is ignored, and in the fourth the FileData
    // without a Path leaves "a.sld" in place.
    const std::vector<Case> cases = {
        {"", "", 1.0f, ""},
        {"InnerActionSpeed=\"2.5\"", "<FileData Type=\"Normal\" Path=\"sub/inner.sld\"/>", 2.5f,
         "sub/inner.sld"},
        {"InnerActionSpeed=\"0\"",
         "<FileData Path=\"a.sld\"/><Other Path=\"x.sld\"/><FileData Path=\"b.sld\"/>", 0.0f, "b.sld"},
        {"InnerActionSpeed=\"fast\"", "<FileData Path=\"a.sld\"/><FileData/>", 0.0f, "a.sld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const SlbRoot* root = convert(project(
            std::string(
                "<ObjectData><Children><AbstractNodeData Name=\"nested\" ctype=\"ProjectNodeObjectData\" ") +
            c.attributes + ">" + c.files + "</AbstractNodeData></Children></ObjectData>"));
        ASSERT_NE(root, nullptr);
        const SlbNodeTree* node = root->nodeTree()->children()->Get(0);
        EXPECT_EQ(node->classname()->str(), "ProjectNode");
        const auto* options = nodeOptions<SlbProjectNodeOptions>(node);
        ASSERT_NE(options, nullptr);
        // The common options come from the plain node's reader.
        ASSERT_NE(options->nodeOptions(), nullptr);
        EXPECT_EQ(options->nodeOptions()->name()->str(), "nested");
        // Exact comparison is sound here because 1, 2.5 and 0 are all represented exactly as
        // floats.
        EXPECT_EQ(options->innerActionSpeed(), c.speed);
        EXPECT_EQ(options->fileName()->str(), c.fileName);
    }
}

TEST_F(SldToSlbConverterDocument, SimpleAudioTakesTheAudioComponentOptions) {
    const SlbRoot* root = convert(project(
        R"(<ObjectData><Children><AbstractNodeData Name="sound" Loop="True" ctype="SimpleAudioObjectData"/></Children></ObjectData>)"));
    ASSERT_NE(root, nullptr);
    const SlbNodeTree* node = root->nodeTree()->children()->Get(0);
    EXPECT_EQ(node->classname()->str(), "SimpleAudio");
    // nodeOptions verifies the table as audio options before reading it, so a non-null result
    // means the table passed as that type and not merely that some options were written.
    const auto* options = nodeOptions<SlbComAudioOptions>(node);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->name()->str(), "sound");
    EXPECT_TRUE(options->loop());
}

TEST_F(SldToSlbConverterDocument, TexturesListEverySheetOncePerUseAndAreEmptiedAfterwards) {
    // Of the three FileData elements, the PlistSubImage and the MarkedSubImage refer to a sheet,
    // and both name the same one. The list therefore has two equal entries, as duplicates are not
    // merged, and the Plist of the Normal file is left out.
    const std::string xml = project(R"(
        <ObjectData>
          <Children>
            <AbstractNodeData Name="a" ctype="ConverterProbeObjectData">
              <FileData Type="PlistSubImage" Path="a.png" Plist="sheet.plist"/>
              <FileData Type="Normal" Path="b.png" Plist="unused.plist"/>
            </AbstractNodeData>
            <AbstractNodeData Name="b" ctype="ConverterProbeObjectData">
              <FileData Type="MarkedSubImage" Path="c.png" Plist="sheet.plist"/>
            </AbstractNodeData>
          </Children>
        </ObjectData>)");
    const SlbRoot* root = convert(xml);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->textures()->size(), 2u);
    EXPECT_EQ(root->textures()->Get(0)->str(), "sheet.plist");
    EXPECT_EQ(root->textures()->Get(1)->str(), "sheet.plist");
    EXPECT_TRUE(converter()->textures.empty());

    // In simulator mode a marked sub-image is a plain file.
    converter()->isSimulator = true;
    // The root is reassigned because the earlier one belongs to the previous conversion. Only the
    // PlistSubImage still counts as a sheet, so the same text now lists one entry.
    root = convert(xml);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->textures()->size(), 1u);
}

TEST_F(SldToSlbConverterDocument, MarkedSubImageIsASheetFrameOnlyOutsideSimulatorMode) {
    EXPECT_EQ(converter()->resolveResourceType("Normal"), 0);
    EXPECT_EQ(converter()->resolveResourceType("Default"), 0);
    EXPECT_EQ(converter()->resolveResourceType("PlistSubImage"), 1);
    EXPECT_EQ(converter()->resolveResourceType("MarkedSubImage"), 1);
    // The flag is read at each call, so changing it takes effect at once. TearDown sets it back,
    // or later tests would count marked images differently.
    converter()->isSimulator = true;
    EXPECT_EQ(converter()->resolveResourceType("MarkedSubImage"), 0);
    EXPECT_EQ(converter()->resolveResourceType("PlistSubImage"), 1);
}

TEST_F(SldToSlbConverterDocument, LeftoverTextureOffsetsOfAnotherBuilderAreNotWritten) {
    flatbuffers::FlatBufferBuilder other;
    // An offset has a meaning only within the builder that created it. Written into another buffer
    // it would point at unrelated bytes, so a conversion has to start with an empty list.
    converter()->textures.push_back(other.CreateString("stale.plist"));
    const SlbRoot* root = convert(project("<ObjectData/>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->textures()->size(), 0u);
}

TEST_F(SldToSlbConverterDocument, DeleteBuilderReleasesOnceAndThenDoesNothing) {
    ASSERT_NE(converter()->convertContentToBuilder(project("<ObjectData/>")), nullptr);
    ASSERT_NE(converter()->getBuilder(), nullptr);
    converter()->deleteBuilder();
    EXPECT_EQ(converter()->getBuilder(), nullptr);
    converter()->deleteBuilder();
    EXPECT_EQ(converter()->getBuilder(), nullptr);
    // Without a builder nothing is written.
    tinyxml2::XMLDocument document;
    document.Parse("<ObjectData/>");
    // Both calls return a null offset, which a caller has to check before using it. The parsed
    // element itself is valid, so the missing builder is the only cause.
    EXPECT_TRUE(converter()->convertNodeTree(document.RootElement(), "NodeObjectData").IsNull());
    EXPECT_TRUE(converter()->convertAnimation(document.RootElement()).IsNull());
}

TEST_F(SldToSlbConverterDocument, TooLargeTextIsRefused) {
    std::string xml = project("<ObjectData/>");
    // Pads with spaces to one byte over the limit. Whitespace after the root element keeps the XML
    // well-formed, so only the length can cause the refusal.
    xml.append(SldToSlbConverter::kMaxProjectTextSize + 1 - xml.size(), ' ');
    bolt::LogCapture log;
    EXPECT_EQ(converter()->convertContentToBuilder(xml), nullptr);
    EXPECT_TRUE(log.contains("not converted"));
    // Just inside the limit it converts.
    xml.pop_back();
    // One space fewer makes the length equal to the limit, which shows that the limit itself is
    // still allowed.
    EXPECT_NE(converter()->convertContentToBuilder(xml), nullptr);
}

TEST_F(SldToSlbConverterDocument, TreeDeeperThanTheLimitIsCutAndStillVerifies) {
    // Built in memory: the XML parser itself refuses texts nested this deep.
    tinyxml2::XMLDocument document;
    // The elements are owned by the document they are created from, so it has to outlive the
    // conversion. Content gets no attributes, as the walk would otherwise pass it by.
    tinyxml2::XMLElement* file = document.NewElement("GameFile");
    document.InsertEndChild(file);
    tinyxml2::XMLElement* content = document.NewElement("Content");
    file->InsertEndChild(content);
    tinyxml2::XMLElement* node = document.NewElement("ObjectData");
    content->InsertEndChild(node);
    // Fifty levels more than the limit make sure that the tree is really cut and does not just end
    // there.
    const int levels = SldToSlbConverter::kMaxNodeTreeDepth + 50;
    for (int i = 0; i < levels; ++i) {
        tinyxml2::XMLElement* children = document.NewElement("Children");
        node->InsertEndChild(children);
        tinyxml2::XMLElement* child = document.NewElement("AbstractNodeData");
        child->SetAttribute("ctype", "ConverterProbeObjectData");
        children->InsertEndChild(child);
        node = child;
    }

    bolt::LogCapture log;
    // This entry point takes a parsed document and so bypasses convert(), which is why the buffer
    // is verified by hand below before its tree is walked.
    flatbuffers::FlatBufferBuilder* builder = converter()->convertDocumentToBuilder(document);
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(verifyLayoutBuffer(builder->GetBufferPointer(), builder->GetSize()));
    int depth = 0;
    // Follows the only child of each node and counts the steps down, so the root itself is not
    // counted: a tree of a root and two nested nodes would give 2. The result has to equal the
    // limit exactly, which catches a cut one level too early as well as one too late.
    for (const SlbNodeTree* tree = flatbuffers::GetRoot<SlbRoot>(builder->GetBufferPointer())->nodeTree();
         tree->children()->size() > 0; tree = tree->children()->Get(0)) {
        ++depth;
    }
    EXPECT_EQ(depth, SldToSlbConverter::kMaxNodeTreeDepth);
    EXPECT_TRUE(log.contains("deeper than"));
}

}  // namespace
}  // namespace converter_test
}  // namespace studio
