#include "bolt/renderer/commands/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {
namespace render_queue_detail {

// A NaN depth would break the sort's ordering; it sorts as the nearest instead.
inline float depthKey(const RenderCommand* command) {
    const float d = command->getDepth();
    return std::isnan(d) ? -INFINITY : d;
}

}  // namespace render_queue_detail

void RenderCommandQueue::add(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _lists[GLOBALZ_NEG].push_back(command);
    } else if (z > 0.0f) {
        _lists[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        _lists[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _lists[GLOBALZ_ZERO].push_back(command);
    }
}

void RenderCommandQueue::sortLists() {
    // Stable, so that commands of equal key keep the order in which they were visited.
    std::stable_sort(_lists[TRANSPARENT_3D].begin(), _lists[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) {
                         return render_queue_detail::depthKey(a) > render_queue_detail::depthKey(b);
                     });
    const auto byGlobalZ = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_lists[GLOBALZ_NEG].begin(), _lists[GLOBALZ_NEG].end(), byGlobalZ);
    std::stable_sort(_lists[GLOBALZ_POS].begin(), _lists[GLOBALZ_POS].end(), byGlobalZ);
}

void RenderCommandQueue::clear() {
    for (auto& list : _lists) list.clear();
}

std::size_t RenderCommandQueue::size() const {
    std::size_t total = 0;
    for (const auto& list : _lists) total += list.size();
    return total;
}

void RenderCommandQueue::saveRenderState() {
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderCommandQueue::restoreRenderState() const {
    if (_isCullEnabled) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (_isDepthEnabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_isDepthWrite);
}

}  // namespace bolt
