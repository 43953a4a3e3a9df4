// A loader ended while it builds: the factories and readers a build looks up by name may run game
// scripts, and a script may end the process-wide loader (or collect a loader of its own). The build
// finishes on the loader it started with, which goes when the build ends.

#include <functional>
#include <string>

#include "bolt/foundation/Log.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_lifetime_test {

using loader_test::LoaderTest;
using loader_test::node;

// What the factory entries below do when asked for an object, besides making it.
std::function<void()>& onCreate() {
    static std::function<void()> hook;
    return hook;
}

Ref* hookedWidget() {
    if (onCreate()) onCreate()();
    return ui::Layout::create();
}

Ref* hookedReader() {
    if (onCreate()) onCreate()();
    return loader_test::ProbeReader<loader_test::ProbeKind::Node>::createInstance();
}

class LoaderLifetimeTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        static const bool registered = [] {
            ObjectFactory::TypeInfo widget("LoaderEndingWidget", &hookedWidget);
            ObjectFactory::TypeInfo reader("LoaderEndingReader", &hookedReader);
            (void)widget;
            (void)reader;
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        onCreate() = nullptr;
        LoaderTest::TearDown();
    }
};

// The three forms of a build, each with a node whose factory entry ends the process-wide loader:
// the build gives its whole tree, and the next getInstance is a fresh loader.
TEST_F(LoaderLifetimeTest, TheProcessWideLoaderEndedByItsOwnBuildGoesWhenTheBuildEnds) {
    const std::string json =
        R"({"boltVersion":"3.x","nodeTree":{"classname":"Node","options":{"name":"root"},"children":[
           {"classname":"Widget","options":{"classname":"LoaderEndingWidget","name":"k"},
            "children":[{"classname":"Node","options":{"name":"under"}}]},
           {"classname":"Node","options":{"name":"after"}}]}})";
    const std::string slb = writeLayout(
        "ending.slb",
        node("ProbeNode", "root").child(node("LoaderEnding", "k").child(node("ProbeNode", "under"))).child(
            node("ProbeNode", "after")));
    const std::string project = writeProject(
        "ending.csd", "root",
        element("LoaderEnding", "k", "", element("ProbeNode", "under")) + element("ProbeNode", "after"));

    const struct {
        const char* form;
        std::function<Node*(StudioLoader*)> build;
    } forms[] = {
        {"JSON", [&json](StudioLoader* l) { return l->loadNodeWithContent(json); }},
        {"binary", [&slb](StudioLoader* l) { return l->createNodeWithFlatBuffersFile(slb); }},
        {"project", [&project](StudioLoader* l) { return l->createNodeWithFlatBuffersForSimulator(project); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        StudioLoader* building = StudioLoader::getInstance();
        int ended = 0;
        onCreate() = [&ended] {
            ++ended;
            StudioLoader::destroyInstance();
        };
        LogCapture log;
        Node* root = form.build(building);
        onCreate() = nullptr;
        EXPECT_GT(ended, 0);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildrenCount(), 2);
        EXPECT_EQ(root->getChildren().at(0)->getChildrenCount(), 1);
        EXPECT_TRUE(log.contains("goes when the build ends")) << log.text();
        // The ended loader is gone; a fresh one builds the same.
        StudioLoader* fresh = StudioLoader::getInstance();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(form.build(fresh), nullptr);
    }
}

// A loader of the caller's own, ended from inside its build, goes the same way; ended outside a
// build, it goes at once.
TEST_F(LoaderLifetimeTest, ALoaderOfItsOwnEndedWhileItBuildsGoesWhenTheBuildEnds) {
    const std::string slb = writeLayout(
        "own.slb", node("ProbeNode", "root").child(node("LoaderEnding", "k")).child(node("ProbeNode", "after")));
    auto* own = new StudioLoader();
    own->init();
    onCreate() = [own] { StudioLoader::destroy(own); };
    Node* root = own->createNodeWithFlatBuffersFile(slb);
    onCreate() = nullptr;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 2);
    // The process-wide loader was never touched.
    EXPECT_EQ(StudioLoader::getInstance(), loader);

    auto* idle = new StudioLoader();
    StudioLoader::destroy(idle);
}

}  // namespace loader_lifetime_test
}  // namespace bolt
