#pragma once

// Collision contours of a sprite display, placed every frame the bone or its armature moved: the
// bodies' transformed vertices serve hit tests and debug outlines.

#include <vector>

#include "bolt/editor-support/armature/display/BoneLink.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"

namespace studio {

class Bone;
class ContourData;

class ColliderBody : public bolt::Ref {
public:
    // The contour is retained; the transformed list starts empty (the detector sizes it).
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    // One entry per contour vertex, in contour order.
    virtual const std::vector<bolt::Vec2>& getTransformedVertices() const { return _transformedVertices; }
    std::vector<bolt::Vec2>& transformedVertices() { return _transformedVertices; }
    ContourData* getContourData() const { return _contourData; }

private:
    std::vector<bolt::Vec2> _transformedVertices;
    ContourData* _contourData = nullptr;
};

class ColliderDetector : public bolt::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ColliderDetector() = default;
    ~ColliderDetector() override = default;

    // Empties the body list.
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone);
    // Null once the bone is gone.
    virtual Bone* getBone() const { return _bone.get(); }

    // One body per contour, its transformed vertices all (0, 0) until the first transform.
    void addContour(ContourData* contourData);
    void addContours(const bolt::Vector<ContourData*>& contours);

    // Set while the display entry holding the detector is the bone's current one.
    void setActive(bool active);
    bool getActive() const { return _active; }

    const bolt::Vector<ColliderBody*>& getBodies() const { return _bodies; }

    // Every contour vertex through the matrix, while active; an inactive detector keeps the last.
    void transformBodies(const bolt::Mat4& transform);

private:
    bolt::Vector<ColliderBody*> _bodies;
    BoneLink _bone;
    bool _active = false;
};

}  // namespace studio
