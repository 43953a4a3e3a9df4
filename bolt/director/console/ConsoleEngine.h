#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/math/Geometry.h"

namespace bolt {

// What the debug console needs of the engine above the director: the GL view, the texture cache
// and the scene graph. The director's library cannot see those, so the program that runs the
// console implements this and hands it to Console::setEngine. Every call is made on the main
// thread, from work the console queued there.
class ConsoleEngine {
public:
    enum class TouchPhase { Began, Moved, Ended };

    struct Resolution {
        Size design;  // points
        int policy = 0;
        Rect visible;  // points
        // The view's own pixels: its size, where the design area lies on it, and its pixels per
        // design point. "touch" takes these pixels.
        Size frame;
        Rect viewport;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
    };

    virtual ~ConsoleEngine() = default;

    // False when there is no GL view to ask.
    virtual bool resolution(Resolution& out) = 0;
    virtual void setDesignResolution(float width, float height, int policy) = 0;
    // One finger at (x, y) in the view's own coordinates (frame pixels, y down).
    virtual void touch(TouchPhase phase, intptr_t id, float x, float y) = 0;
    virtual std::string cachedTextureInfo() = 0;
    virtual void removeAllTextures() = 0;
    // Visits the running scene depth first (the scene at depth 0) with each node's description
    // and name (empty when it has none); false when no scene runs.
    virtual bool walkSceneGraph(
        const std::function<void(int depth, const std::string& description, const std::string& name)>&
            visit) = 0;
    // "director end": the program decides how its run ends (the default ends the director).
    virtual void endDirector() = 0;
};

}  // namespace bolt
