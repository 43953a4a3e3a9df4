#include "bolt/editor-support/armature/display/ColliderDetector.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    if (_contourData) _contourData->retain();
}

ColliderBody::~ColliderBody() {
    if (_contourData) _contourData->release();
}

const std::vector<bolt::Vec2>& ColliderBody::getTransformedVertices() const { return _transformedVertices; }

ColliderDetector* ColliderDetector::create() {
    auto* detector = new ColliderDetector();
    if (!detector->init()) {
        delete detector;
        return nullptr;
    }
    detector->autorelease();
    return detector;
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new ColliderDetector();
    if (!detector->init(bone)) {
        delete detector;
        return nullptr;
    }
    detector->autorelease();
    return detector;
}

ColliderDetector::ColliderDetector() = default;
ColliderDetector::~ColliderDetector() = default;

bool ColliderDetector::init() { return true; }

bool ColliderDetector::init(Bone* bone) {
    _bone = bone;
    return true;
}

void ColliderDetector::setBone(Bone* bone) { _bone = bone; }
Bone* ColliderDetector::getBone() const { return _bone; }
void ColliderDetector::addContour(ContourData*) {}
void ColliderDetector::addContours(const bolt::Vector<ContourData*>&) {}
void ColliderDetector::setActive(bool active) { _active = active; }
const bolt::Vector<ColliderBody*>& ColliderDetector::getBodies() const { return _colliderBodies; }
void ColliderDetector::transformBodies(const bolt::Mat4&) {}

}  // namespace studio
