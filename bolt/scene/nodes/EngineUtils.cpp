/*
 * Saves the rendered frame to an image file, gathers a node's children by name and measures the
 * bounds of a node tree. A capture has two stages: captureScreen() stores the request and queues a
 * command, and when that command runs, runPendingCaptures() passes the stored requests to
 * onCaptureScreen(), which reads the pixels, turns them upright and writes the file. Between the
 * stages the requests wait in captureState().
 */
#include "bolt/scene/nodes/EngineUtils.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace utils {

namespace engine_utils_detail {

struct CaptureRequest {
    std::function<void(bool, const std::string&)> afterCaptured;
    std::string filename;
};

// One command serves every capture: each request queues it, and its first run in a frame
// answers every request made before it, each with its own name and callable.
struct CaptureState {
    CustomCommand command;
    std::vector<CaptureRequest> pending;
};

CaptureState& captureState() {
    static CaptureState state;
    return state;
}

void runPendingCaptures() {
    std::vector<CaptureRequest> requests;
    // The swap empties the shared list first, so a callable that asks for another capture does not
    // grow the list being walked. A second run of the command in the same frame finds nothing left
    // to do.
    requests.swap(captureState().pending);
    for (const CaptureRequest& request : requests) onCaptureScreen(request.afterCaptured, request.filename);
}

std::string captureOutputPath(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (files->isAbsolutePath(filename)) return filename;
    return files->getWritablePath() + filename;
}

}  // namespace engine_utils_detail

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                   const std::string& filename) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer) {
        printLog("captureScreen: there is no renderer to capture %s", filename.c_str());
        // Reported from inside this call, not later, with the same full path a finished capture
        // would give.
        if (afterCaptured) afterCaptured(false, engine_utils_detail::captureOutputPath(filename));
        return;
    }
    engine_utils_detail::CaptureState& state = engine_utils_detail::captureState();
    state.pending.push_back({afterCaptured, filename});
    state.command.init(std::numeric_limits<float>::max());
    state.command.func = engine_utils_detail::runPendingCaptures;
    renderer->queueCommand(&state.command);
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename) {
    const std::string outputFile = engine_utils_detail::captureOutputPath(filename);
    // Each way out below goes through finish, so the callable hears of failures too.
    const auto finish = [&](bool succeeded) {
        if (afterCaptured) afterCaptured(succeeded, outputFile);
    };

    // The frame size is the size of the drawable in pixels.
    const sim::GLSurface* surface = sim::GLSurface::current();
    const int width = surface ? surface->width() : 0;
    const int height = surface ? surface->height() : 0;
    if (width <= 0 || height <= 0) {
        printLog("captureScreen: there is no frame to capture into %s", outputFile.c_str());
        finish(false);
        return;
    }
    // Four bytes per RGBA pixel, computed as size_t to avoid int overflow. A 1920 x 1080 frame has
    // rows of 7680 bytes, 8294400 in all.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t byteCount = rowBytes * static_cast<std::size_t>(height);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[byteCount]);
    std::unique_ptr<unsigned char[]> flipped(new (std::nothrow) unsigned char[byteCount]);
    if (!buffer || !flipped) {
        printLog("captureScreen: no memory for a %d x %d capture", width, height);
        finish(false);
        return;
    }
    // Rows must arrive without padding to match rowBytes. An alignment of 8 would add four bytes
    // to each row of odd width and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());

    // GL rows run from the bottom up; image rows from the top down.
    for (int row = 0; row < height; ++row) {
        // With height 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
        std::memcpy(flipped.get() + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    buffer.get() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    }

    // The image is reference counted, so it is released, not deleted. A shared_ptr runs its
    // deleter even on a null pointer, hence the check.
    std::shared_ptr<Image> image(new (std::nothrow) Image(), [](Image* held) {
        if (held) held->release();
    });
    bool succeeded = image && image->initWithRawData(flipped.get(), static_cast<ssize_t>(byteCount), width,
                                                     height, 8, false);
    if (succeeded) succeeded = image->saveToFile(outputFile, true);
    if (!succeeded) printLog("captureScreen: could not save %s", outputFile.c_str());
    finish(succeeded);
}

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

// Works in world coordinates, so boxes from different depths merge without conversion. A hidden
// child is left out with its whole subtree, but the visibility of the node passed in is not
// tested.
Rect getCascadeBoundingBox(Node* node) {
    Rect box = Rect::ZERO;
    if (!node) return box;
    bool merged = false;
    for (Node* child : node->getChildren()) {
        if (!child || !child->isVisible()) continue;
        const Rect childBox = getCascadeBoundingBox(child);
        // Written as negations so that a NaN size is dropped too.
        if (!(childBox.size.width > 0.0f) || !(childBox.size.height > 0.0f)) continue;
        if (merged) {
            box.expandToInclude(childBox);
        } else {
            // The first box replaces the zero rectangle. Merged with it, a box from x 100 to 150
            // would stretch from 0 to 150.
            box = childBox;
            merged = true;
        }
    }
    const Size& content = node->getContentSize();
    // A node without content size adds nothing itself but still returns its children's box.
    if (content.width > 0.0f && content.height > 0.0f) {
        const Rect own = applyAffineTransformToRect(Rect(0.0f, 0.0f, content.width, content.height),
                                                    node->getNodeToWorldAffineTransform());
        if (merged) {
            box.expandToInclude(own);
        } else {
            box = own;
        }
    }
    return box;
}

}  // namespace utils
}  // namespace bolt
