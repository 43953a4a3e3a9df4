#include <string>

#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionManager.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_test {
namespace {

using NestedLayoutTest = LoaderTest;

// How many generations of first children a node has below it.
int depthBelow(Node* node) {
    int depth = 0;
    while (!node->getChildren().empty()) {
        node = node->getChildren().front();
        ++depth;
    }
    return depth;
}

// A nested layout file becomes a child whose own nodes are reported while it is built; its root is
// reported as the outer file's child, and takes the nested-layout node's common options.
TEST_F(NestedLayoutTest, NestedFileIsBuiltInPlaceOfItsNode) {
    writeLayout("inner.slb", node("ProbeNode", "innerRoot").child(node("ProbeWidget", "innerChild")));
    TreeSpec root = node("ProbeNode", "R");
    root.child(nested("slot", "inner.slb")).child(node("ProbeNode", "after"));

    std::string reported;
    Node* built = StudioLoader::createNode(writeLayout("outer.slb", root), [&reported](Ref* made) {
        reported += static_cast<Node*>(made)->getName() + " ";
    });
    ASSERT_NE(built, nullptr);
    keep(built);
    EXPECT_EQ(childNames(built), "slot after ");
    Node* slot = built->getChildByName("slot");
    EXPECT_EQ(childNames(slot), "innerChild ");
    EXPECT_EQ(reported, "innerChild slot after ");
}

// A nested layout runs its own copy of its file's timeline at the node's inner speed (0 when the
// node gives none), paused at frame 0 until a script plays it; a plain node stands in for an empty
// name and has none.
TEST_F(NestedLayoutTest, NestedLayoutRunsItsOwnTimelinePausedAtFrameZero) {
    writeLayout("animated.slb", node("ProbeNode", "inner").child(node("ProbeNode", "part")), {}, 30);
    writeLayout("still.slb", node("ProbeNode", "inner"));
    TreeSpec root = node("ProbeNode", "R");
    root.child(nested("fast", "animated.slb", 2.5f))
        .child(nested("noSpeed", "animated.slb"))
        .child(nested("noTimeline", "still.slb"))
        .child(nested("empty", ""));

    Node* built = StudioLoader::createNode(writeLayout("animatedOuter.slb", root));
    ASSERT_NE(built, nullptr);
    keep(built);
    // A timeline takes its node's tag when it starts.
    const auto timelineOf = [](Node* node) {
        return dynamic_cast<studio::timeline::ActionTimeline*>(
            node->getActionManager()->getActionByTag(node->getTag(), node));
    };
    struct Case {
        const char* name;
        bool hasTimeline;
        float speed;
        int frames;
    };
    const Case cases[] = {
        {"fast", true, 2.5f, 30},
        {"noSpeed", true, 0.0f, 30},
        {"noTimeline", true, 0.0f, 0},  // a file without an animation still gets an empty one
        {"empty", false, 0.0f, 0},
    };
    studio::timeline::ActionTimeline* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* nestedRoot = built->getChildByName(c.name);
        ASSERT_NE(nestedRoot, nullptr);
        studio::timeline::ActionTimeline* timeline = timelineOf(nestedRoot);
        EXPECT_EQ(timeline != nullptr, c.hasTimeline);
        if (timeline == nullptr) continue;
        EXPECT_EQ(nestedRoot->getNumberOfRunningActions(), 1);
        EXPECT_FLOAT_EQ(timeline->getTimeSpeed(), c.speed);
        EXPECT_FALSE(timeline->isPlaying());
        EXPECT_EQ(timeline->getCurrentFrame(), 0);
        EXPECT_EQ(timeline->getDuration(), c.frames);
        EXPECT_NE(timeline, first);  // each nested layout has its own copy
        first = timeline;
    }
}

// Without a nested file to build, the node is a plain node that still gets its common options.
TEST_F(NestedLayoutTest, NestedNodeWithoutItsFileIsAPlainNode) {
    TreeSpec noName = node("ProjectNode", "noName");
    TreeSpec noOptions = node("ProjectNode", "");
    noOptions.withoutOptions = true;
    TreeSpec root = node("ProbeNode", "R");
    root.child(nested("empty", "")).child(nested("missing", "nowhere.slb")).child(noName).child(noOptions);

    Node* built = StudioLoader::createNode(writeLayout("plain.slb", root));
    ASSERT_NE(built, nullptr);
    keep(built);
    EXPECT_EQ(childNames(built), "empty missing noName  ");
    for (Node* child : built->getChildren()) {
        EXPECT_TRUE(child->getChildren().empty());
        EXPECT_EQ(dynamic_cast<ui::Widget*>(child), nullptr);
    }
}

// A layout that places itself, directly or through another file, would build forever: the node
// that closes the circle is dropped with a log line, and the rest is built.
TEST_F(NestedLayoutTest, LayoutPlacingItselfIsRefused) {
    writeLayout("self.slb",
                node("ProbeNode", "self").child(nested("again", "self.slb")).child(node("ProbeNode", "x")));
    writeLayout("a.slb", node("ProbeNode", "a").child(nested("toB", "b.slb")));
    writeLayout("b.slb", node("ProbeNode", "b").child(nested("toA", "a.slb")).child(node("ProbeNode", "y")));

    {
        LogCapture log;
        Node* self = StudioLoader::createNode("self.slb");
        ASSERT_NE(self, nullptr);
        keep(self);
        EXPECT_EQ(childNames(self), "x ");
        EXPECT_TRUE(log.contains("places itself")) << log.text();
    }
    {
        LogCapture log;
        Node* a = StudioLoader::createNode("a.slb");
        ASSERT_NE(a, nullptr);
        keep(a);
        Node* b = a->getChildByName("toB");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(childNames(b), "y ");
        EXPECT_TRUE(log.contains("places itself")) << log.text();
    }
}

// Files nest at most kMaxNestedFiles deep; the node that would open one more is dropped.
TEST_F(NestedLayoutTest, NestingOfFilesIsBounded) {
    const int files = static_cast<int>(StudioLoader::kMaxNestedFiles) + 4;
    for (int i = 0; i < files; ++i) {
        TreeSpec root = node("ProbeNode", "f" + std::to_string(i));
        if (i + 1 < files) root.child(nested("n" + std::to_string(i), "f" + std::to_string(i + 1) + ".slb"));
        writeLayout("f" + std::to_string(i) + ".slb", root);
    }
    LogCapture log;
    Node* built = StudioLoader::createNode("f0.slb");
    ASSERT_NE(built, nullptr);
    keep(built);
    // Each nested file's root takes its slot's place: one generation per file below the first.
    EXPECT_EQ(depthBelow(built), static_cast<int>(StudioLoader::kMaxNestedFiles) - 1);
    EXPECT_TRUE(log.contains("nests layouts more than")) << log.text();
}

// The tree is bounded over all the files it spans, not only within one file.
TEST_F(NestedLayoutTest, DepthOfTheTreeIsBoundedAcrossFiles) {
    const int perFile = 100;
    for (int f = 0; f < 3; ++f) {
        TreeSpec chain =
            f < 2 ? nested("next", "deep" + std::to_string(f + 1) + ".slb") : node("ProbeNode", "leaf");
        for (int i = 0; i < perFile; ++i) {
            TreeSpec parent = node("ProbeNode", "d");
            parent.child(chain);
            chain = parent;
        }
        writeLayout("deep" + std::to_string(f) + ".slb", chain);
    }
    LogCapture log;
    Node* built = StudioLoader::createNode("deep0.slb");
    ASSERT_NE(built, nullptr);
    keep(built);
    // Each of the two nested-layout nodes is one level of the walk whose file root takes its place.
    EXPECT_EQ(depthBelow(built), StudioLoader::kMaxTreeDepth - 1 - 2);
    EXPECT_TRUE(log.contains("goes past")) << log.text();
}

// Handler roots of a nested file stand while that file is built and are gone after it; the outer
// file's handler root is current again for the rest of the outer file.
TEST_F(NestedLayoutTest, NestedFileKeepsItsHandlerRootsToItself) {
    writeLayout("panel.slb", node("ProbeHandler", "panelRoot").child(node("ProbeWidget", "inPanel")));
    TreeSpec root = node("ProbeHandler", "screen");
    root.child(nested("panel", "panel.slb")).child(node("ProbeWidget", "afterPanel"));

    std::string seen;
    Node* built = StudioLoader::createNode(writeLayout("screen.slb", root), [this, &seen](Ref* made) {
        Node* current = loader->getCallbackRoot();
        seen += static_cast<Node*>(made)->getName() + ">" + (current ? current->getName() : "null") + " ";
    });
    ASSERT_NE(built, nullptr);
    keep(built);
    EXPECT_EQ(seen, "inPanel>panelRoot panel>screen afterPanel>screen ");
    EXPECT_TRUE(loader->getCallbackRootStack().empty());
    EXPECT_EQ(loader->getCallbackRoot(), nullptr);
}

}  // namespace
}  // namespace loader_test
}  // namespace bolt
