#pragma once

// The collision contours of a sprite display's texture, placed in the armature's parent space
// while the display is current: for hit tests and debug outlines.

#include <vector>

#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"

namespace studio {

class Bone;

class ColliderBody : public bolt::Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    // One entry per contour vertex, in contour order.
    virtual const std::vector<bolt::Vec2>& getTransformedVertices() const;
    std::vector<bolt::Vec2>& transformedVertices() { return _transformedVertices; }
    ContourData* getContourData() const { return _contourData; }

private:
    std::vector<bolt::Vec2> _transformedVertices;
    ContourData* _contourData = nullptr;  // retained
};

class ColliderDetector : public bolt::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ColliderDetector();
    ~ColliderDetector() override;

    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const;

    void addContour(ContourData* contourData);
    void addContours(const bolt::Vector<ContourData*>& contours);
    void setActive(bool active);
    bool getActive() const { return _active; }
    const bolt::Vector<ColliderBody*>& getBodies() const;
    // Nothing while inactive.
    void transformBodies(const bolt::Mat4& transform);

private:
    bolt::Vector<ColliderBody*> _colliderBodies;
    Bone* _bone = nullptr;
    bool _active = false;
};

}  // namespace studio
