/*
 * Keeps one body per added contour and maps the contour's vertices through a matrix into the
 * body's own list, leaving the contour data unchanged. Contours are added first, and transforms
 * take effect only while the detector is active. The bone is reached through a link that does not
 * own it.
 */
#include "bolt/editor-support/armature/display/ColliderDetector.h"

#include <new>

#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/foundation/math/AffineTransform.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    if (_contourData) _contourData->retain();
}

ColliderBody::~ColliderBody() {
    if (_contourData) _contourData->release();
}

ColliderDetector* ColliderDetector::create() {
    auto* detector = new (std::nothrow) ColliderDetector();
    return detail::autoreleaseInitialised(detector, detector && detector->init());
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new (std::nothrow) ColliderDetector();
    return detail::autoreleaseInitialised(detector, detector && detector->init(bone));
}

bool ColliderDetector::init() {
    _bodies.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    // Clears bodies left from an earlier init; a null bone is accepted and leaves an empty link.
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::setBone(Bone* bone) { _bone = BoneLink::to(bone); }

void ColliderDetector::addContour(ContourData* contourData) {
    // Refusing null here lets transformBodies read a body's contour without a check.
    if (!contourData) return;
    auto* body = new (std::nothrow) ColliderBody(contourData);
    if (!body) return;
    body->transformedVertices().assign(contourData->vertices.size(), bolt::Vec2::ZERO);
    _bodies.pushBack(body);
    // The list holds its own reference, so the one from new is given back.
    body->release();
}

void ColliderDetector::addContours(const bolt::Vector<ContourData*>& contours) {
    for (ContourData* contour : contours) addContour(contour);
}

void ColliderDetector::setActive(bool active) {
    if (_active != active) _active = active;
}

void ColliderDetector::transformBodies(const bolt::Mat4& transform) {
    if (!_active) return;
    for (ColliderBody* body : _bodies) {
        const std::vector<bolt::Vec2>& contour = body->getContourData()->vertices;
        std::vector<bolt::Vec2>& transformed = body->transformedVertices();
        // A contour changed after the body was made keeps the body's list in step with it.
        if (transformed.size() != contour.size()) transformed.resize(contour.size());
        // Reads the original vertices each time, so results replace the last ones and transforms
        // never pile up.
        for (std::size_t i = 0; i < contour.size(); ++i) transformed[i] = bolt::applyTransformToPoint(contour[i], transform);
    }
}

}  // namespace studio
