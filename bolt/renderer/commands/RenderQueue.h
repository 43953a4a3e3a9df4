#pragma once

#include <cstddef>
#include <vector>

#include "bolt/renderer/GL.h"

namespace bolt {

class RenderCommand;

// One render queue: the frame's commands filed into five lists by global Z and 3D-ness, plus the
// depth and culling state found when the queue started drawing. Holds pointers only.
class RenderCommandQueue {
public:
    enum QueueGroup : int {
        GLOBALZ_NEG = 0,     // global Z below 0
        OPAQUE_3D = 1,       // global Z 0, 3D, not transparent
        TRANSPARENT_3D = 2,  // global Z 0, 3D, transparent
        GLOBALZ_ZERO = 3,    // global Z 0, 2D
        GLOBALZ_POS = 4,     // global Z above 0
        QUEUE_COUNT = 5,
    };

    void add(RenderCommand* command);
    // Transparent 3D farthest first; negative and positive lists by global Z ascending. The opaque
    // 3D and zero lists keep their queued (visiting) order.
    void sortLists();
    void clear();

    std::size_t size() const;
    const std::vector<RenderCommand*>& getSubQueue(int group) const { return _lists[group]; }
    std::size_t getSubQueueSize(int group) const { return _lists[group].size(); }

    void saveRenderState();
    void restoreRenderState() const;

private:
    std::vector<RenderCommand*> _lists[QUEUE_COUNT];
    // Merge room for sortLists, kept between frames so that sorting allocates nothing once grown.
    std::vector<RenderCommand*> _sortScratch;
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
};

}  // namespace bolt
