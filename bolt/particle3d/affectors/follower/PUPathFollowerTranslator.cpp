#include "bolt/particle3d/affectors/follower/PUPathFollowerTranslator.h"

#include "bolt/particle3d/affectors/follower/PUPathFollower.h"

namespace bolt {

namespace path_follower_translator_detail {
// Each "path_follower_point" line appends a point and recomputes every tangent: a script from a
// hot update must not make the path, and the work per line, grow without end. Points past this
// many are consumed and dropped.
constexpr unsigned kMaxPathPoints = 1024;
}  // namespace path_follower_translator_detail

bool PUPathFollowerTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUPathFollower>(node);
    if (!affector || !Common::isEitherKeyword(node, KW_PATH_FOLLOWER_POINT, KW_PATH_FOLLOWER_POINT))
        return false;
    return Common::applyVec3(node, [affector](const Vec3& point) {
        if (affector->getSpline().getPointCount() < path_follower_translator_detail::kMaxPathPoints) {
            affector->addPoint(point);
        }
    });
}

bool PUPathFollowerTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
