/*
 * Visits a node whose draw takes care of its own children, so nothing here walks them. A hidden
 * node, or one the camera mask rejects, returns before any matrix is pushed.
 */
#include "bolt/editor-support/armature/utils/SelfDrawingVisit.h"

#include "bolt/director/Director.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

void visitDrawingChildrenItself(bolt::Node* node, bolt::Director* director, bolt::Renderer* renderer,
                                const bolt::Mat4& parentTransform, uint32_t parentFlags) {
    if (!node->isVisible() || !node->passesCameraMask()) return;
    const uint32_t flags = node->computeVisitFlags(parentTransform, parentFlags);
    if (director) {
        director->pushMatrix(bolt::Director::MatrixStackType::MODELVIEW);
        director->loadMatrix(bolt::Director::MatrixStackType::MODELVIEW, node->getModelViewTransform());
    }
    node->sortAllChildren();
    node->draw(renderer, node->getModelViewTransform(), flags);
    // Tests the same pointer as the push above, so the matrix stack ends at the depth it had.
    if (director) director->popMatrix(bolt::Director::MatrixStackType::MODELVIEW);
}

}  // namespace studio
