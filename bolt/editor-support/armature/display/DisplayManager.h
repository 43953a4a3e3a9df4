#pragma once

// A bone's display entries, which one is current, and the node shown now (the display render
// node). The render node is never a scene-graph child: the armature draws sprites and child
// armatures itself and visits the others.

#include <string>

#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

class Bone;
class DecorativeDisplay;

class DisplayManager : public bolt::Ref {
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager();
    ~DisplayManager() override;

    bool init(Bone* bone);

    virtual void rebuildDisplays(BoneData* boneData);
    virtual void setCurrentDisplayEntry(DecorativeDisplay* entry);
    virtual DecorativeDisplay* getCurrentDisplayEntry() const;
    virtual DecorativeDisplay* getDisplayEntry(int index) const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual bool containPoint(const bolt::Vec2& point) const;
    virtual bool containPoint(float x, float y) const;
    virtual void setForceChangeDisplay(bool force);
    virtual bool isForceChangeDisplay() const;

    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(bolt::Node* display, int index);
    void removeDisplay(int index);
    const bolt::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const;
    // A negative index shows nothing.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    bolt::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;
    int getCurrentDisplayIndex() const;
    bolt::Size getContentSize() const;
    bolt::Rect getBoundingBox() const;
    bolt::Vec2 getAnchorPoint() const;
    bolt::Vec2 getAnchorPointInPoints() const;

protected:
    bolt::Vector<DecorativeDisplay*> _decoDisplayList;
    bolt::Node* _displayRenderNode = nullptr;  // retained
    int _displayType = DISPLAY_UNSET;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
};

}  // namespace studio
