#pragma once

// Sub-texture records of bone sprites: size, anchor and collision contours.

#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Vec2.h"

namespace studio {

// The polygon of one collision contour.
class ContourData : public bolt::Ref {
public:
    static ContourData* create();
    ContourData() = default;
    ~ContourData() override = default;

    virtual bool init() { return true; }
    virtual void addVertex(const bolt::Vec2& vertex);

    std::vector<bolt::Vec2> vertices;
};

class TextureData : public bolt::Ref {
public:
    static TextureData* create();
    TextureData() = default;
    ~TextureData() override = default;

    virtual bool init() { return true; }

    void addContourData(ContourData* contourData);
    // Null when there is no contour at `index`.
    ContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;  // the anchor as fractions of the size
    float pivotY = 0.5f;
    std::string name;
    bolt::Vector<ContourData*> contours;
};

}  // namespace studio
