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

// A stable sort that takes its merge room from scratch (grown once and kept) instead of
// std::stable_sort's temporary buffer, which is allocated and freed on every call. Lists already in
// order, the usual frame, are left as they are after one pass.
template <class Less>
void stableSort(std::vector<RenderCommand*>& list, std::vector<RenderCommand*>& scratch, Less less) {
    const std::size_t count = list.size();
    if (count < 2 || std::is_sorted(list.begin(), list.end(), less)) return;
    // Short runs by insertion sort (stable: an element moves only past greater ones).
    constexpr std::size_t kRun = 16;
    RenderCommand** items = list.data();
    for (std::size_t start = 0; start < count; start += kRun) {
        const std::size_t end = std::min(start + kRun, count);
        for (std::size_t i = start + 1; i < end; ++i) {
            RenderCommand* item = items[i];
            std::size_t j = i;
            for (; j > start && less(item, items[j - 1]); --j) items[j] = items[j - 1];
            items[j] = item;
        }
    }
    if (count <= kRun) return;
    // Then merges of doubling width between the list and the scratch; std::merge takes from the
    // left run on ties, which keeps the sort stable.
    if (scratch.size() < count) scratch.resize(count);
    RenderCommand** from = items;
    RenderCommand** to = scratch.data();
    for (std::size_t width = kRun; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::merge(from + left, from + middle, from + middle, from + right, to + left, less);
        }
        std::swap(from, to);
    }
    if (from != items) std::copy(from, from + count, items);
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
    using render_queue_detail::stableSort;
    // Stable, so that commands of equal key keep the order in which they were visited.
    stableSort(_lists[TRANSPARENT_3D], _sortScratch, [](const RenderCommand* a, const RenderCommand* b) {
        return render_queue_detail::depthKey(a) > render_queue_detail::depthKey(b);
    });
    const auto byGlobalZ = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    stableSort(_lists[GLOBALZ_NEG], _sortScratch, byGlobalZ);
    stableSort(_lists[GLOBALZ_POS], _sortScratch, byGlobalZ);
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
