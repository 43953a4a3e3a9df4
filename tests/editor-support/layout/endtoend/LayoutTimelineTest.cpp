// A layout made the way a game's are: an editor project converted to a binary layout file, loaded
// by the loader, and animated by the file's own timeline, which must find the loaded nodes by the
// action tags they carry.

#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace layout_timeline_test {

// Tag 11 moves from (10, 20) at frame 0 to (210, 120) at frame 20, and tag 12 turns invisible at
// frame 10. The timelines refer to nodes by ActionTag alone, so these numbers must match the tags
// in the Children list.
const char* const kProject = R"(<GameFile>
  <PropertyGroup Name="moving" Type="Layer" Version="1.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="1.0">
        <Timeline ActionTag="11" Property="Position">
          <PointFrame FrameIndex="0" X="10" Y="20"/>
          <PointFrame FrameIndex="20" X="210" Y="120"/>
        </Timeline>
        <Timeline ActionTag="12" Property="VisibleForFrame">
          <BoolFrame FrameIndex="0" Value="True"/>
          <BoolFrame FrameIndex="10" Value="False"/>
        </Timeline>
      </Animation>
      <ObjectData Name="Layer" ctype="GameLayerObjectData">
        <Children>
          <AbstractNodeData Name="mover" ActionTag="11" ctype="SingleNodeObjectData">
            <Position X="10" Y="20"/>
          </AbstractNodeData>
          <AbstractNodeData Name="blinker" ActionTag="12" ctype="ImageViewObjectData"/>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>)";

class LayoutTimelineTest : public loader_test::LoaderTest {};

TEST_F(LayoutTimelineTest, TheFilesTimelineMovesTheNodesLoadedFromIt) {
    auto* converter = studio::SldToSlbConverter::getInstance();
    flatbuffers::FlatBufferBuilder* builder = converter->convertContentToBuilder(kProject);
    ASSERT_NE(builder, nullptr);
    // The size is passed explicitly because binary data can contain zero bytes, which would end a
    // C string early. The bytes have to be copied out before deleteBuilder.
    writeText("moving.slb", std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()));
    converter->deleteBuilder();

    Node* root = StudioLoader::createNode("moving.slb");
    ASSERT_NE(root, nullptr);
    Node* mover = root->getChildByName("mover");
    Node* blinker = root->getChildByName("blinker");
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(blinker, nullptr);

    studio::timeline::ActionTimeline* timeline = StudioLoader::createTimeline("moving.slb");
    ASSERT_NE(timeline, nullptr);
    // Seeking comes after this call, since the timeline needs the root's tree to look up tags 11
    // and 12.
    root->runAction(timeline);

    // Frame 10 is halfway between the position keys: x = 10 + 200 * 10 / 20 = 110 and y = 20 + 100
    // * 10 / 20 = 70. It is also the very frame of the False key, so a key must apply on its own
    // frame.
    timeline->gotoFrameAndPause(10);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 110.0f);
    EXPECT_FLOAT_EQ(mover->getPosition().y, 70.0f);
    EXPECT_FALSE(blinker->isVisible());

    // Seeking backwards must undo both effects, restoring the first key's position and visibility.
    timeline->gotoFrameAndPause(0);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 10.0f);
    EXPECT_TRUE(blinker->isVisible());
    root->stopAllActions();
}

}  // namespace layout_timeline_test
}  // namespace bolt
