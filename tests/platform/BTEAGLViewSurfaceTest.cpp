/*
 * Checks a view that owns its OpenGL ES surface: what each initialiser sets up, what the text
 * input methods answer, and what the presented pixels look like with and without multisampling.
 * The fixture keeps one reference to each view and gives them all up at the end, then makes the
 * shared view's context current again. The pixel tests draw a slanted triangle into the view's
 * framebuffer, swap, and count the pixels that are neither black nor white in the kept frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/renderer/GL.h"
#include "sim/GLSurface.h"
#include "sim/Keyboard.h"
#include "sim/SurfaceView.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/SlantedTriangleProgram.h"

namespace bolt {
namespace eaglview_surface_test {

// Views of these tests make their own drawables; the shared view's context is current again
// afterwards, as the rest of the suite expects.
class BTEAGLViewSurfaceTest : public platform_test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be checked
        // before the shared view is used.
        if (HasFatalFailure()) return;
        sim::Keyboard::shared().reset();
        sharedContext = platform_test::sharedView()->getEAGLView()->context();
    }
    void TearDown() override {
        for (BTEAGLView* view : views) {
            // The view gives up the keyboard and its superview first, and the release of the
            // test's own reference comes last.
            view->resignFirstResponder();
            view->removeFromSuperview();
            view->release();
        }
        views.clear();
        sim::Keyboard::shared().reset();
        // Done once the views are gone, so that none of them leaves another context current. The
        // pointer is still null if the set-up stopped early.
        if (sharedContext) sharedContext->makeCurrent();
        PlatformTest::TearDown();
    }
    // Takes the reference that TearDown later releases. A null view passes straight through, so
    // the caller's own assertion reports it.
    BTEAGLView* keep(BTEAGLView* view) {
        if (view) {
            view->retain();
            views.push_back(view);
        }
        return view;
    }

    sim::GLSurface* sharedContext = nullptr;
    std::vector<BTEAGLView*> views;
};

TEST_F(BTEAGLViewSurfaceTest, TheStoryboardInitialiserLeavesTheFrameInitialisersSettingsUnset) {
    auto* fromCoder = new BTEAGLView();
    // Stored without keep(): new already gives the one reference that TearDown releases, and
    // another retain would leak the view.
    views.push_back(fromCoder);
    sim::ViewCoder coder;
    coder.frame = {10, 20, 120, 80};
    ASSERT_TRUE(fromCoder->initWithCoder(coder));
    ASSERT_NE(fromCoder->context(), nullptr);
    EXPECT_EQ(fromCoder->pixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(fromCoder->depthFormat(), 0u);
    EXPECT_FALSE(fromCoder->multiSampling());
    EXPECT_EQ(fromCoder->surfaceSize(), Size(120, 80));  // the layer's bounds
    EXPECT_EQ(fromCoder->frame(), Rect(10, 20, 120, 80));
    // The screen's scale (2 here) is not taken, and the view may take the keyboard on its own.
    EXPECT_FLOAT_EQ(fromCoder->contentScaleFactor(), 1.0f);
    EXPECT_FALSE(fromCoder->isUseUITextField());
    EXPECT_TRUE(fromCoder->canBecomeFirstResponder());
    EXPECT_EQ(fromCoder->markedText(), nullptr);
    // Its creation frame is the zero rectangle: a shift of 0 takes it there.
    fromCoder->doAnimationWhenKeyboardMoveWithDuration(0.0f, 0.0f);
    EXPECT_EQ(fromCoder->frame(), Rect::ZERO);

    BTEAGLView* fromFrame = keep(BTEAGLView::viewWithFrame(Rect(10, 20, 120, 80)));
    ASSERT_NE(fromFrame, nullptr);
    EXPECT_TRUE(fromFrame->isUseUITextField());
    // With the text field in use, the view itself declines the keyboard, the opposite of the view
    // made from a coder.
    EXPECT_FALSE(fromFrame->canBecomeFirstResponder());
    EXPECT_FLOAT_EQ(fromFrame->contentScaleFactor(), 2.0f);
}

TEST_F(BTEAGLViewSurfaceTest, TheTextInputProtocolAnswersNothingButTheCaret) {
    BTEAGLView* view =
        keep(BTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8, 0, false, sharedContext));
    ASSERT_NE(view, nullptr);
    view->moveToWindow();
    // A composition in progress, so the checks below show that neither the getters nor the setters
    // react to it.
    view->setMarkedText("ni");

    const std::unique_ptr<sim::TextRange> selected = view->selectedTextRange();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->isEmpty());
    // The pointers are compared while the first range is still alive, so the second cannot reuse
    // its address.
    EXPECT_NE(view->selectedTextRange(), selected);  // a new range each time
    const sim::TextRange* range = selected.get();
    const sim::TextPosition position;
    const auto right = sim::TextLayoutDirection::Right;

    EXPECT_EQ(view->textInRange(range), "");
    EXPECT_EQ(view->markedTextRange(), nullptr);
    EXPECT_EQ(view->markedTextStyle(), nullptr);
    EXPECT_EQ(view->textRangeFromPosition(&position, &position), nullptr);
    EXPECT_EQ(view->positionFromPosition(&position, 1), nullptr);
    EXPECT_EQ(view->positionFromPosition(&position, right, 1), nullptr);
    EXPECT_EQ(view->positionWithinRange(range, right), nullptr);
    EXPECT_EQ(view->characterRangeByExtendingPosition(&position, right), nullptr);
    EXPECT_EQ(view->closestPositionToPoint(Vec2(1, 1)), nullptr);
    EXPECT_EQ(view->closestPositionToPoint(Vec2(1, 1), range), nullptr);
    EXPECT_EQ(view->characterRangeAtPoint(Vec2(1, 1)), nullptr);
    EXPECT_EQ(view->selectionRectsForRange(range), nullptr);
    // The null second position is accepted, and the answer is 0 as for equal positions.
    EXPECT_EQ(view->comparePosition(&position, nullptr), 0);
    EXPECT_EQ(view->offsetFromPosition(&position, nullptr), 0);
    EXPECT_EQ(view->baseWritingDirectionForPosition(&position, sim::TextStorageDirection::Forward),
              sim::WritingDirection::Natural);
    EXPECT_EQ(view->beginningOfDocument(), nullptr);
    EXPECT_EQ(view->endOfDocument(), nullptr);
    EXPECT_EQ(view->tokenizer(), nullptr);
    EXPECT_EQ(view->autocapitalizationType(), sim::AutocapitalizationType::None);
    // False even with "ni" being composed.
    EXPECT_FALSE(view->hasText());
    // An infinite origin with no size is the form of Core Graphics' null rectangle, which differs
    // from the zero rectangle.
    const Rect null = view->firstRectForRange(range);
    EXPECT_TRUE(std::isinf(null.origin.x) && std::isinf(null.origin.y));
    EXPECT_EQ(null.size, Size::ZERO);

    // The setters change nothing, the composition included.
    view->setSelectedTextRange(range);
    view->replaceRange(range, "x");
    view->setMarkedTextRange(range);
    view->setMarkedTextStyle(nullptr);
    view->setBaseWritingDirection(sim::WritingDirection::RightToLeft, range);
    ASSERT_NE(view->markedText(), nullptr);
    EXPECT_EQ(*view->markedText(), "ni");

    sim::TextInputDelegate delegate;
    view->setInputDelegate(&delegate);
    EXPECT_EQ(view->inputDelegate(), &delegate);

    // The caret is the one real answer: zero while hidden, above the keyboard once shown.
    EXPECT_EQ(view->caretRectForPosition(&position), Rect::ZERO);
    sim::Keyboard::shared().configure(480, 320, 100, 0.25);
    sim::KeyboardNotification shown;
    shown.kind = sim::KeyboardNotificationKind::DidShow;
    // The keyboard travels from its hidden frame to its shown one, as the notification of a real
    // appearance would say.
    shown.beginFrame = sim::Keyboard::shared().hiddenFrame();
    shown.endFrame = sim::Keyboard::shared().shownFrame();
    sim::Keyboard::shared().post(shown);
    // Checked straight after the post, so the view must handle the notification during that call.
    // The position plays no part: null gives a caret too.
    EXPECT_NE(view->caretRectForPosition(nullptr), Rect::ZERO);
    EXPECT_EQ(view->caretRectForPosition(&position), view->caretRect());
}

// A white triangle with a slanted long edge over black, drawn into the view's framebuffer.
void drawSlantedTriangle(BTEAGLView* view) {
    sim::GLSurface* surface = view->context();
    // In a helper, a failed assertion leaves only this function and not the test that called it.
    ASSERT_TRUE(surface->makeCurrent());
    const GLuint program = bolt_test_support::slantedTriangleProgram();

    // The surface names its own framebuffer, which need not be 0.
    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    glViewport(0, 0, surface->width(), surface->height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    // The attribute pointer refers to this local array and OpenGL reads it only at the draw call,
    // so it must live until then. The edge from (1, -1) to (-0.7, 1) crosses pixels at a slant all
    // the way up.
    const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -0.7f, 1.0f};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisableVertexAttribArray(0);
    // A program still in use is only marked for deletion, so it is unbound first.
    glUseProgram(0);
    glDeleteProgram(program);
}

// Looks at the green byte of each RGBA pixel, which is enough for white over black. For the pixels
// (0, 0, 0, 255) and (128, 128, 128, 255) it reads 0 and 128 and returns 1.
int partialPixels(const std::vector<uint8_t>& rgba) {
    int partial = 0;
    for (std::size_t i = 1; i < rgba.size(); i += 4) partial += rgba[i] != 0 && rgba[i] != 255;
    return partial;
}

TEST_F(BTEAGLViewSurfaceTest, AMultisampledViewPresentsAntiAliasedEdges) {
    // The plain view goes first, so it has been checked even where multisampling is missing and
    // the rest is skipped.
    for (bool multiSampling : {false, true}) {
        SCOPED_TRACE(multiSampling ? "multisampled" : "plain");
        BTEAGLView* view =
            keep(BTEAGLView::viewWithFrame(Rect(0, 0, 32, 24), kEAGLColorFormatRGBA8, kDepthFormat24Stencil8,
                                           false, nullptr, multiSampling, 4));
        ASSERT_NE(view, nullptr);
        if (multiSampling && !view->multiSampling())
            GTEST_SKIP() << "no multisampling here: " << view->context()->multisampleUnavailableReason();
        EXPECT_EQ(view->multiSampling(), multiSampling);
        // Must be set before the swap, or the frame would not be kept for reading.
        view->surfaceView().setKeepsLastFrame(true);

        drawSlantedTriangle(view);
        view->swapBuffers();
        ASSERT_EQ(view->surfaceView().lastFrameWidth(), 64);  // 32 points at scale 2
        const std::vector<uint8_t>& frame = view->surfaceView().lastFrame();
        if (multiSampling) {
            // The long edge spans 1.7 of the 2 units of width, about 54 of 64 pixels, so averaged
            // samples should leave well over 40 grey ones. Without averaging a pixel is either
            // black or white.
            EXPECT_GT(partialPixels(frame), 40);
        } else {
            EXPECT_EQ(partialPixels(frame), 0);
        }
        // The presented frame can still be read afterwards.
        EXPECT_EQ(view->context()->readPixels(), frame);
    }
}

TEST_F(BTEAGLViewSurfaceTest, MultisamplingThatCannotBeHadIsLoggedAndLeftOff) {
    LogCapture log;
    // The final argument asks for one sample, which gives nothing to average. The view is still
    // created, only without multisampling.
    BTEAGLView* view = keep(
        BTEAGLView::viewWithFrame(Rect(0, 0, 16, 16), kEAGLColorFormatRGBA8, 0, false, nullptr, true, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->multiSampling());
    EXPECT_EQ(view->context()->samples(), 0);
    EXPECT_TRUE(log.contains("multisampling (1 samples) is not available here")) << log.text();
}

}  // namespace eaglview_surface_test
}  // namespace bolt
