/*
 * Tests the engine helpers that save the screen to a file, find children by pattern and measure a
 * subtree's bounding box. The capture tests queue a request and coloured rectangles, draw the
 * frame, then compare the callback's answer and in most cases the saved file with what was
 * painted. The other two groups build small node trees and run a table of cases over them. Capture
 * is deferred: a request does nothing until drawAllQueues runs, so the commands and answer lists a
 * test passes in must live until then.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/EngineUtils.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace engine_utils_tests {

// ---- screen capture ----

struct CaptureAnswer {
    bool succeeded = false;
    std::string path;
};

// Captures over the real renderer on the headless 960x640 surface, into a fresh writable folder.
class CaptureScreenTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/bolt-captureXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The slash is added here only; the member stays without it, and the tests put "/" in
        // front of the file name when they build an expected path.
        FileUtils::getInstance()->setWritablePath(folder + "/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath("");
        // rmdir removes only an empty folder, so a test must list each file it produces in this
        // vector or the temporary folder stays behind.
        for (const std::string& file : written) std::remove(file.c_str());
        rmdir(folder.c_str());
        RenderingTest::TearDown();
    }

    // The callable keeps a pointer to the vector, since the answer arrives later during drawing;
    // the vector must still exist then.
    std::function<void(bool, const std::string&)> recordInto(std::vector<CaptureAnswer>* answers) {
        return [answers](bool succeeded, const std::string& path) { answers->push_back({succeeded, path}); };
    }

    // A command that paints a rectangle (GL coordinates, origin bottom-left) in one colour.
    void paint(CustomCommand& command, float globalOrder, int x, int y, int w, int h, const Color4B& colour) {
        command.init(globalOrder);
        // Everything is captured by value because the body runs inside drawAllQueues, after this
        // method has returned and its arguments are gone.
        command.func = [=] {
            // glClear is limited by the scissor box, which turns a clear into a filled rectangle.
            // The test is switched off again so that later clears are not cut down to the same
            // area.
            glEnable(GL_SCISSOR_TEST);
            glScissor(x, y, w, h);
            glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
        // The command is queued by address, so the caller's object has to outlive the draw.
        renderer->queueCommand(&command);
    }

    // The saved image's pixel at (x, y), rows from the top.
    static Color4B imagePixel(Image& image, int x, int y) {
        const int bytes = image.getBitPerPixel() / 8;
        // Rows are taken as packed without padding. At three bytes a pixel and a width of 960,
        // pixel (500, 40) starts at byte (40 * 960 + 500) * 3 = 116700.
        const unsigned char* p =
            image.getData() + (static_cast<std::size_t>(y) * image.getWidth() + x) * bytes;
        return Color4B(p[0], p[1], p[2], 255);
    }

    std::string folder;
    std::vector<std::string> written;
};

TEST_F(CaptureScreenTest, WritesTheFinishedFrameTopRowFirstIntoTheWritableFolder) {
    std::vector<CaptureAnswer> answers;
    utils::captureScreen(recordInto(&answers), "shot.png");
    EXPECT_TRUE(answers.empty());  // nothing happens before the frame is drawn

    // Queued after the capture request, drawn before it: the capture sees the finished frame.
    CustomCommand background;
    CustomCommand topBand;
    paint(background, 0.0f, 0, 0, renderer_test::kWidth, renderer_test::kHeight, renderer_test::kGreen);
    // GL counts y from the bottom, so on a surface 640 high this band covers y 600 to 639, which
    // are rows 0 to 39 of the saved image. Its higher global order draws it over the background.
    paint(topBand, 10.0f, 0, renderer_test::kHeight - 40, renderer_test::kWidth, 40, renderer_test::kRed);
    renderer->drawAllQueues();

    const std::string expectedPath = folder + "/shot.png";
    // Recorded before the first assertion that can leave the test, so the file is cleaned up even
    // when a check fails.
    written.push_back(expectedPath);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].succeeded);
    EXPECT_EQ(answers[0].path, expectedPath);

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(expectedPath));
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    EXPECT_EQ(image->getWidth(), renderer_test::kWidth);
    EXPECT_EQ(image->getHeight(), renderer_test::kHeight);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_TRUE(renderer_test::colorNear(imagePixel(*image, 5, 5), renderer_test::kRed));
    // Rows 39 and 40 lie on either side of the band's edge, so an offset of one row would show. An
    // image saved upside down would already fail at row 5, which would be green.
    EXPECT_TRUE(renderer_test::colorNear(imagePixel(*image, 500, 39), renderer_test::kRed));
    EXPECT_TRUE(renderer_test::colorNear(imagePixel(*image, 500, 40), renderer_test::kGreen));
    EXPECT_TRUE(renderer_test::colorNear(imagePixel(*image, 950, 630), renderer_test::kGreen));
    image->release();

    // The request was answered once: the next frame captures nothing.
    renderer->drawAllQueues();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(CaptureScreenTest, EveryRequestOfOneFrameIsAnsweredWithItsOwnFile) {
    std::vector<CaptureAnswer> first;
    std::vector<CaptureAnswer> second;
    const std::string absolute = folder + "/absolute.jpg";
    utils::captureScreen(recordInto(&first), "first.png");
    // Both requests wait for the same draw, each with its own callable and file; the extension of
    // the name decides the format, PNG for one and JPEG for the other.
    utils::captureScreen(recordInto(&second), absolute);
    CustomCommand background;
    paint(background, 0.0f, 0, 0, renderer_test::kWidth, renderer_test::kHeight, renderer_test::kBlue);
    renderer->drawAllQueues();

    written.push_back(folder + "/first.png");
    written.push_back(absolute);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first[0].succeeded);
    EXPECT_EQ(first[0].path, folder + "/first.png");
    EXPECT_TRUE(second[0].succeeded);
    EXPECT_EQ(second[0].path, absolute);  // an absolute name is used as given

    Image* jpeg = new Image();
    ASSERT_TRUE(jpeg->initWithImageFile(absolute));
    EXPECT_EQ(jpeg->getFileType(), Image::Format::JPG);
    // JPEG is lossy, so the colour may come back slightly changed and a tolerance of 8 is passed.
    EXPECT_TRUE(renderer_test::colorNear(imagePixel(*jpeg, 100, 100), renderer_test::kBlue, 8));
    jpeg->release();
    struct stat info;
    // Only the second file is opened above, so this checks that the first one really exists on
    // disk as well.
    EXPECT_EQ(stat(first[0].path.c_str(), &info), 0);
}

TEST_F(CaptureScreenTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
    std::vector<CaptureAnswer> answers;
    // The subfolder is never created, so the write fails. The callable is still called, with false
    // and the full path that was tried.
    utils::captureScreen(recordInto(&answers), "missing-folder/shot.png");
    utils::captureScreen(nullptr, "no-callable.png");  // an empty callable is allowed
    renderer->drawAllQueues();
    written.push_back(folder + "/no-callable.png");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].succeeded);
    EXPECT_EQ(answers[0].path, folder + "/missing-folder/shot.png");
}

// ---- finding children ----

class EngineUtilsTreeTest : public scene_test::SceneGraphTest {
protected:
    // Returns the new child so that a deeper level can be built by passing it as the next parent.
    Node* named(Node* parent, const std::string& name) {
        Node* child = Node::create();
        child->setName(name);
        parent->addChild(child);
        return child;
    }
    static std::vector<std::string> namesOf(const std::vector<Node*>& nodes) {
        std::vector<std::string> names;
        for (Node* node : nodes) names.push_back(node->getName());
        return names;
    }
};

TEST_F(EngineUtilsTreeTest, FindChildrenReportsEveryMatchInOrder) {
    Node* root = Node::create();
    named(root, "enemy1");
    Node* hero = named(root, "hero");
    named(root, "enemy2");
    named(hero, "enemy3");
    named(hero, "sword");
    named(root, "enemy1");  // a repeated name is reported again

    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // A plain pattern looks at direct children only, so enemy3 under hero is missing from the
    // second case. A leading "//" searches deeper levels too and lists root's own matches first:
    // enemy3 comes last although hero stands before enemy2. A slash between names steps down one
    // level.
    const Case cases[] = {
        {"enemy1", {"enemy1", "enemy1"}},
        {"enemy[0-9]", {"enemy1", "enemy2", "enemy1"}},
        {"//enemy[0-9]", {"enemy1", "enemy2", "enemy1", "enemy3"}},
        {"hero/.*", {"enemy3", "sword"}},
        {"nobody", {}},
        {"enemy[", {}},  // a malformed pattern matches nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(utils::findChildren(*root, c.pattern)), c.expected) << c.pattern;
    }
}

// ---- cascaded bounding boxes ----

TEST_F(EngineUtilsTreeTest, CascadeBoundingBoxCoversTheVisibleSubtreeInWorldSpace) {
    // With the anchor at (0, 0) a node's lower left corner sits exactly at its position, so the
    // expected rectangles can be worked out from the arguments. A null parent makes a root.
    const auto box = [](Node* parent, float x, float y, float w, float h) {
        Node* node = Node::create();
        node->setAnchorPoint(Vec2(0, 0));
        node->setPosition(x, y);
        node->setContentSize(Size(w, h));
        if (parent) parent->addChild(node);
        return node;
    };
    struct Case {
        const char* name;
        // Each tree is built only when its case is checked, inside the loop below.
        std::function<Node*()> build;
        Rect expected;
    };
    const Case cases[] = {
        {"an empty node with one visible child gives the child's box",
         [&] {
             // The root's empty rectangle must be left out of the union. Merging it as a point at
             // the origin would give (0, 0, 40, 60) instead of the child's box.
             Node* root = box(nullptr, 0, 0, 0, 0);
             box(root, 10, 20, 30, 40);
             return root;
         },
         Rect(10, 20, 30, 40)},
        {"an empty node with only a hidden child gives the zero rectangle",
         [&] {
             Node* root = box(nullptr, 0, 0, 0, 0);
             box(root, 10, 20, 30, 40)->setVisible(false);
             return root;
         },
         Rect::ZERO},
        {"a hidden child hides its visible descendants",
         [&] {
             Node* root = box(nullptr, 0, 0, 0, 0);
             Node* hidden = box(root, 10, 20, 30, 40);
             hidden->setVisible(false);
             // If the walk went on below the hidden node, this one would add (15, 25, 5, 5) to the
             // result.
             box(hidden, 5, 5, 5, 5);
             return root;
         },
         Rect::ZERO},
        {"the node's own visibility does not count",
         [&] {
             Node* root = box(nullptr, 3, 4, 5, 6);
             root->setVisible(false);
             return root;
         },
         Rect(3, 4, 5, 6)},
        {"own content and children are merged",
         [&] {
             // The union runs in x from -5 to 90 + 30 = 120 and in y from -10 to 40 + 30 = 70,
             // which gives a width of 125 and a height of 80.
             Node* root = box(nullptr, 0, 0, 100, 50);
             box(root, 90, -10, 30, 20);
             box(root, -5, 40, 10, 30);
             return root;
         },
         Rect(-5, -10, 125, 80)},
        {"a child without a size still brings its descendants",
         [&] {
             Node* root = box(nullptr, 0, 0, 0, 0);
             // Having no size keeps this node's own box out but must not end the walk: its child
             // lies at 100 + 10 = 110 on both axes.
             Node* empty = box(root, 100, 100, 0, 0);
             box(empty, 10, 10, 20, 20);
             return root;
         },
         Rect(110, 110, 20, 20)},
        {"children are measured through their parents' transforms",
         [&] {
             Node* root = box(nullptr, 100, 0, 0, 0);
             // The scale applies to the child's offset and size before the root's position is
             // added: x is 100 + 5 * 2 = 110, y is 5 * 2 = 10, and each side is 10 * 2 = 20.
             root->setScale(2.0f);
             box(root, 5, 5, 10, 10);
             return root;
         },
         Rect(110, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect result = utils::getCascadeBoundingBox(c.build());
        // The four numbers are compared one by one with float tolerance, as they have passed
        // through transforms, and a failure then names the side that is off.
        EXPECT_FLOAT_EQ(result.origin.x, c.expected.origin.x);
        EXPECT_FLOAT_EQ(result.origin.y, c.expected.origin.y);
        EXPECT_FLOAT_EQ(result.size.width, c.expected.size.width);
        EXPECT_FLOAT_EQ(result.size.height, c.expected.size.height);
    }
}

}  // namespace engine_utils_tests
}  // namespace bolt
