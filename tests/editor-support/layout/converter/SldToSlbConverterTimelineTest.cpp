/*
 * Checks how the converter turns a project's Animation and AnimationList elements into the
 * timelines, frames, animation ranges and texture list of a flatbuffer. Most tests give a property
 * name and some frame elements to the fixture, which wraps them in a one-timeline project,
 * converts it and returns the frames read back from the result. Tables of cases pair attribute
 * text with the values expected, including missing, malformed and out-of-range input. Tests that
 * need several timelines, the texture list or the size of the buffer write their project out and
 * start from the root or the builder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor-support/layout/converter/ConverterTestSupport.h"

namespace studio {
namespace converter_test {
namespace {

// The one frame field a frame sets, by its id; -1 when it sets none or more than one.
int setFrameField(const SlbFrame* frame) {
    // The position in this array is the id that setFrameField returns and that the property table
    // in EachPropertyStoresItsFramesInItsField expects: intFrame() is 5, for example. Reordering
    // the entries means changing that table too.
    const void* fields[] = {frame->pointFrame(),   frame->scaleFrame(),      frame->colorFrame(),
                            frame->textureFrame(), frame->eventFrame(),      frame->intFrame(),
                            frame->boolFrame(),    frame->innerActionFrame()};
    int found = -1;
    for (int id = 0; id < 8; ++id) {
        if (fields[id] == nullptr) continue;
        if (found != -1) return -1;
        found = id;
    }
    return found;
}

// Whether a table stores the field at the given vtable offset (a scalar equal to its default is
// not stored).
template <class T>
bool stores(const T* table, flatbuffers::voffset_t field) {
    // The generated accessors return the default for an absent field, so they cannot tell absent
    // from stored. The vtable can: its offset is 0 for a field that was not written. The cast is
    // needed because generated tables inherit from flatbuffers::Table privately.
    return reinterpret_cast<const flatbuffers::Table*>(table)->GetOptionalFieldOffset(field) != 0;
}

// Each call of a helper runs a conversion of its own, so converter settings must be in place
// before the call. Both helpers return null when the expected structure is missing, so a test
// asserts on the result before it reads from it.
class SldToSlbConverterTimeline : public ConverterTest {
protected:
    // The timelines of a project whose only content is this Animation element.
    const flatbuffers::Vector<flatbuffers::Offset<SlbTimeline>>* timelines(const std::string& animation) {
        // ObjectData follows the animation, so the project has a node tree as well as an action.
        const SlbRoot* root = convert(project(animation + "<ObjectData/>"));
        if (root == nullptr || root->action() == nullptr) return nullptr;
        return root->action()->timelines();
    }
    // The frames of one timeline of the property.
    const flatbuffers::Vector<flatbuffers::Offset<SlbFrame>>* frames(const std::string& property,
                                                                     const std::string& frameElements) {
        // Both arguments are pasted into the XML unescaped, so they must already be valid there. A
        // result with any number of timelines other than one gives null rather than the frames of
        // the first.
        auto* list = timelines("<Animation><Timeline ActionTag=\"7\" Property=\"" + property + "\">" +
                               frameElements + "</Timeline></Animation>");
        if (list == nullptr || list->size() != 1) return nullptr;
        return list->Get(0)->frames();
    }
};

TEST_F(SldToSlbConverterTimeline, AnimationAndRangesAreLinkedFromTheRoot) {
    // The decoys matter: an earlier Animation with other values, an ObjectData between the two,
    // and children with unexpected element names.
    const SlbRoot* root = convert(project(R"(
        <Animation Duration="99" Speed="9"/>
        <AnimationList>
          <AnimationInfo Name="walk" StartIndex="0" EndIndex="30"/>
          <Other Name="jump" StartIndex="31x" EndIndex="-5"/>
          <AnimationInfo/>
        </AnimationList>
        <ObjectData/>
        <Animation Duration="60" Speed="0.5" ActivedAnimationName="walk">
          <Timeline ActionTag="3" Property="Position"/>
          <Anything ActionTag="4" Property="Nonsense"><PointFrame FrameIndex="1"/></Anything>
          <Timeline/>
        </Animation>)"));
    ASSERT_NE(root, nullptr);
    // The last Animation element counts.
    const SlbNodeAction* action = root->action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->duration(), 60);
    EXPECT_FLOAT_EQ(action->speed(), 0.5f);
    EXPECT_EQ(action->currentAnimationName()->str(), "walk");
    // Children count whatever their element name: Timeline, Anything and the bare Timeline make
    // three, in document order.
    ASSERT_EQ(action->timelines()->size(), 3u);
    EXPECT_EQ(action->timelines()->Get(0)->property()->str(), "Position");
    EXPECT_EQ(action->timelines()->Get(0)->actionTag(), 3);
    EXPECT_EQ(action->timelines()->Get(0)->frames()->size(), 0u);
    // An unknown or missing property keeps its timeline, with no frames.
    EXPECT_EQ(action->timelines()->Get(1)->property()->str(), "Nonsense");
    EXPECT_EQ(action->timelines()->Get(1)->actionTag(), 4);
    // The PointFrame inside this element is dropped, because the property, not the child's name,
    // decides which frames are built.
    EXPECT_EQ(action->timelines()->Get(1)->frames()->size(), 0u);
    EXPECT_EQ(action->timelines()->Get(2)->property()->str(), "");
    EXPECT_EQ(action->timelines()->Get(2)->frames()->size(), 0u);

    const auto* ranges = root->animationList();
    // As with timelines, the element named Other still gives an entry, and so does the one without
    // attributes.
    ASSERT_EQ(ranges->size(), 3u);
    EXPECT_EQ(ranges->Get(0)->name()->str(), "walk");
    EXPECT_EQ(ranges->Get(0)->endIndex(), 30);
    EXPECT_EQ(ranges->Get(1)->name()->str(), "jump");
    // The number is read up to the first character that does not fit, so "31x" gives 31.
    EXPECT_EQ(ranges->Get(1)->startIndex(), 31);
    // The end is kept as written, even though -5 lies before the start at 31.
    EXPECT_EQ(ranges->Get(1)->endIndex(), -5);
    EXPECT_EQ(ranges->Get(2)->name()->str(), "");
    EXPECT_EQ(ranges->Get(2)->startIndex(), 0);
}

TEST_F(SldToSlbConverterTimeline, AnimationWithoutAttributesHasZeroDurationAndSpeed) {
    const SlbRoot* root = convert(project("<Animation/>"));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->action(), nullptr);
    EXPECT_EQ(root->action()->duration(), 0);
    EXPECT_EQ(root->action()->speed(), 0.0f);
    EXPECT_EQ(root->action()->currentAnimationName()->str(), "");
    // Without an ObjectData element there is no node tree, yet the action is still written.
    EXPECT_EQ(root->nodeTree(), nullptr);
}

TEST_F(SldToSlbConverterTimeline, EachPropertyStoresItsFramesInItsField) {
    // Several properties share a frame kind: Scale, RotationSkew and AnchorPoint all use id 1,
    // Alpha and ZOrder both use id 5.
    const std::vector<std::pair<const char*, int>> properties = {
        {"Position", 0}, {"Scale", 1},           {"RotationSkew", 1}, {"AnchorPoint", 1},
        {"CColor", 2},   {"FileData", 3},        {"FrameEvent", 4},   {"Alpha", 5},
        {"ZOrder", 5},   {"VisibleForFrame", 6}, {"ActionValue", 7},
    };
    for (const auto& property : properties) {
        SCOPED_TRACE(property.first);
        // The element names A and B mean nothing to the converter, and B has no attributes, yet
        // both must become frames of the property's kind.
        const auto* list = frames(property.first, "<A FrameIndex=\"4\"/><B/>");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(setFrameField(list->Get(0)), property.second);
        EXPECT_EQ(setFrameField(list->Get(1)), property.second);
    }
}

TEST_F(SldToSlbConverterTimeline, FrameIndexAndTween) {
    struct Case {
        const char* attributes;
        int frameIndex;
        bool tween;
        bool tweenStored;
    };
    // Tween defaults to true, so a true value is not stored, whether it was missing or written as
    // "True". Any other text, including "true" and the empty string, is false and is stored. Frame
    // indexes are cut to whole numbers, "7.9" to 7, and text without a number gives 0.
    const std::vector<Case> cases = {
        {"", 0, true, false},
        {"FrameIndex=\"12\" Tween=\"True\"", 12, true, false},
        {"FrameIndex=\"-3\" Tween=\"False\"", -3, false, true},
        {"FrameIndex=\"7.9\" Tween=\"true\"", 7, false, true},
        {"FrameIndex=\"x\" Tween=\"\"", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto* list = frames("Position", std::string("<PointFrame ") + c.attributes + "/>");
        ASSERT_NE(list, nullptr);
        const SlbPointFrame* frame = list->Get(0)->pointFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->frameIndex(), c.frameIndex);
        EXPECT_EQ(frame->tween(), c.tween);
        EXPECT_EQ(stores(frame, SlbPointFrame::VT_TWEEN), c.tweenStored);
    }
}

TEST_F(SldToSlbConverterTimeline, PointAndScaleFramesReadXAndY) {
    // The second frame leaves out X, which must read as 0 and not carry over 1.5 from the frame
    // before.
    const auto* points = frames("Position", R"(<PointFrame X="1.5" Y="-2"/><PointFrame Y="3"/>)");
    ASSERT_NE(points, nullptr);
    EXPECT_FLOAT_EQ(points->Get(0)->pointFrame()->position()->x(), 1.5f);
    EXPECT_FLOAT_EQ(points->Get(0)->pointFrame()->position()->y(), -2.0f);
    EXPECT_FLOAT_EQ(points->Get(1)->pointFrame()->position()->x(), 0.0f);
    EXPECT_FLOAT_EQ(points->Get(1)->pointFrame()->position()->y(), 3.0f);

    for (const char* property : {"Scale", "RotationSkew", "AnchorPoint"}) {
        SCOPED_TRACE(property);
        const auto* scales = frames(property, R"(<ScaleFrame X="0.25" Y="4"/>)");
        ASSERT_NE(scales, nullptr);
        ASSERT_NE(scales->Get(0)->scaleFrame()->scale(), nullptr);
        EXPECT_FLOAT_EQ(scales->Get(0)->scaleFrame()->scale()->scaleX(), 0.25f);
        EXPECT_FLOAT_EQ(scales->Get(0)->scaleFrame()->scale()->scaleY(), 4.0f);
    }
}

TEST_F(SldToSlbConverterTimeline, ColorFramesTakeTheLowBitsOfTheirChildrenAndFullAlpha) {
    struct Case {
        const char* children;
        int r, g, b;
    };
    // Only the low eight bits are kept: 300 - 256 = 44, and -1 becomes 255. With several children,
    // each overwrites just the channels it names, so B changes G from 2 to 9 and leaves R at 1 and
    // B at 3.
    const std::vector<Case> cases = {
        {"<Color R=\"10\" G=\"20\" B=\"30\"/>", 10, 20, 30},
        {"<Color R=\"300\" B=\"-1\"/>", 44, 0, 255},
        {"<A R=\"1\" G=\"2\" B=\"3\"/><B G=\"9\"/>", 1, 9, 3},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // The A and R set on the frame element itself are decoys: colour comes from the children
        // alone, and alpha is 255 whatever is written.
        const auto* list =
            frames("CColor", std::string("<ColorFrame A=\"7\" R=\"99\">") + c.children + "</ColorFrame>");
        ASSERT_NE(list, nullptr);
        const SlbColor* color = list->Get(0)->colorFrame()->color();
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->a(), 255);
        EXPECT_EQ(color->r(), c.r);
        EXPECT_EQ(color->g(), c.g);
        EXPECT_EQ(color->b(), c.b);
    }
}

TEST_F(SldToSlbConverterTimeline, TextureFramesCarryTheResourceAndListTheirSheets) {
    const SlbRoot* root = convert(project(R"(
        <Animation>
          <Timeline Property="FileData">
            <TextureFrame FrameIndex="1"><TextureFile Type="Normal" Path="a.png" Plist="unused.plist"/></TextureFrame>
            <TextureFrame FrameIndex="2">
              <TextureFile Type="PlistSubImage" Path="b.png" Plist="sheet.plist"/>
              <Again/>
              <Last Path="c.png"/>
            </TextureFrame>
            <TextureFrame FrameIndex="3"><TextureFile Type="MarkedSubImage" Path="d.png" Plist="marked.plist"/></TextureFrame>
            <TextureFrame FrameIndex="4"/>
          </Timeline>
        </Animation>)"));
    ASSERT_NE(root, nullptr);
    const auto* list = root->action()->timelines()->Get(0)->frames();
    ASSERT_EQ(list->size(), 4u);

    const SlbResourceData* plain = list->Get(0)->textureFrame()->textureFile();
    // A Normal image keeps its plist name in the frame, but that name must not reach the texture
    // list checked below.
    EXPECT_EQ(plain->path()->str(), "a.png");
    EXPECT_EQ(plain->plistFile()->str(), "unused.plist");
    EXPECT_EQ(plain->resourceType(), 0);
    // Values carry over from child to child; the last path wins.
    const SlbResourceData* sheet = list->Get(1)->textureFrame()->textureFile();
    // The first child sets b.png, sheet.plist and type 1, Again changes nothing, and Last replaces
    // only the path.
    EXPECT_EQ(sheet->path()->str(), "c.png");
    EXPECT_EQ(sheet->plistFile()->str(), "sheet.plist");
    EXPECT_EQ(sheet->resourceType(), 1);
    // MarkedSubImage gives type 1 just as PlistSubImage does, as long as isSimulator is off.
    EXPECT_EQ(list->Get(2)->textureFrame()->textureFile()->resourceType(), 1);
    const SlbResourceData* empty = list->Get(3)->textureFrame()->textureFile();
    EXPECT_EQ(empty->path()->str(), "");
    EXPECT_EQ(empty->resourceType(), 0);

    // One entry per child element that leaves the type at 1.
    std::vector<std::string> textures;
    for (const auto* name : *root->textures()) textures.push_back(name->str());
    // The second frame has three children, each ending with type 1, so sheet.plist appears three
    // times; duplicates are kept, in document order.
    EXPECT_EQ(textures,
              (std::vector<std::string>{"sheet.plist", "sheet.plist", "sheet.plist", "marked.plist"}));

    // Set before frames(), which converts again: the same MarkedSubImage now gives type 0 instead
    // of 1.
    converter()->isSimulator = true;
    const auto* simulated = frames(
        "FileData", R"(<F><TextureFile Type="MarkedSubImage" Path="d.png" Plist="marked.plist"/></F>)");
    ASSERT_NE(simulated, nullptr);
    EXPECT_EQ(simulated->Get(0)->textureFrame()->textureFile()->resourceType(), 0);
}

TEST_F(SldToSlbConverterTimeline, CarriedSheetNameIsNotCopiedPerChild) {
    // A 64 KiB name makes copying visible: one copy for each of the 2001 children would take about
    // 125 MiB, far above the 256 KiB allowed below.
    const std::string sheet(64 * 1024, 's');
    std::string children = "<TextureFile Type=\"PlistSubImage\" Plist=\"" + sheet + "\"/>";
    // These children have no attributes, so they inherit both the type and the sheet name from the
    // first one.
    for (int i = 0; i < 2000; ++i) children += "<a/>";
    // Converts straight into the converter's builder, because the test needs the builder's size as
    // well as the root.
    ASSERT_NE(converter()->convertContentToBuilder(project("<Animation><Timeline Property=\"FileData\"><F>" +
                                                           children + "</F></Timeline></Animation>")),
              nullptr);
    // Listed once per child all the same, through one copy of the name.
    const SlbRoot* root = flatbuffers::GetRoot<SlbRoot>(converter()->getBuilder()->GetBufferPointer());
    ASSERT_EQ(root->textures()->size(), 2001u);
    EXPECT_EQ(root->textures()->Get(2000)->str(), sheet);
    EXPECT_LT(converter()->getBuilder()->GetSize(), 4 * sheet.size());
}

TEST_F(SldToSlbConverterTimeline, EventIntAndBoolFrames) {
    // A missing Value must give an empty string, not a null one.
    const auto* events = frames("FrameEvent", R"(<E Value="boom"/><E/>)");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->Get(0)->eventFrame()->value()->str(), "boom");
    EXPECT_EQ(events->Get(1)->eventFrame()->value()->str(), "");

    for (const char* property : {"Alpha", "ZOrder"}) {
        SCOPED_TRACE(property);
        // Integers are stored whole: 300 stays 300 even for Alpha, unlike colour channels, which
        // are cut to eight bits.
        const auto* ints = frames(property, R"(<I Value="300"/><I Value="-7"/><I/>)");
        ASSERT_NE(ints, nullptr);
        EXPECT_EQ(ints->Get(0)->intFrame()->value(), 300);
        EXPECT_EQ(ints->Get(1)->intFrame()->value(), -7);
        EXPECT_EQ(ints->Get(2)->intFrame()->value(), 0);
    }

    // A missing Value means visible, but once it is written only the exact text "True" counts, so
    // "true" is false.
    const auto* flags =
        frames("VisibleForFrame", R"(<V/><V Value="False"/><V Value="true"/><V Value="True"/>)");
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->Get(0)->boolFrame()->value());
    EXPECT_FALSE(flags->Get(1)->boolFrame()->value());
    EXPECT_FALSE(flags->Get(2)->boolFrame()->value());
    EXPECT_TRUE(flags->Get(3)->boolFrame()->value());
}

TEST_F(SldToSlbConverterTimeline, InnerActionFrames) {
    struct Case {
        const char* attributes;
        int type;
        const char* name;
        int singleFrameIndex;
    };
    // LoopAction, a missing type and an unknown one all give 0. The animation name is read from
    // CurrentAniamtionName, spelled exactly like that; the last case pins that
    // CurrentAnimationName has no effect.
    const std::vector<Case> cases = {
        {"", 0, "", 0},
        {"InnerActionType=\"NoLoopAction\"", 1, "", 0},
        {"InnerActionType=\"SingleFrame\" SingleFrameIndex=\"5\"", 2, "", 5},
        {"InnerActionType=\"LoopAction\" CurrentAniamtionName=\"run\"", 0, "run", 0},
        {"InnerActionType=\"Whatever\"", 0, "", 0},
        {"CurrentAnimationName=\"ignored\"", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto* list = frames("ActionValue", std::string("<InnerActionFrame ") + c.attributes + "/>");
        ASSERT_NE(list, nullptr);
        const SlbInnerActionFrame* frame = list->Get(0)->innerActionFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->innerActionType(), c.type);
        EXPECT_EQ(frame->currentAnimationName()->str(), c.name);
        EXPECT_EQ(frame->singleFrameIndex(), c.singleFrameIndex);
    }
}

}  // namespace
}  // namespace converter_test
}  // namespace studio
