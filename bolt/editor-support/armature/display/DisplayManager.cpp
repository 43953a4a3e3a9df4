#include "bolt/editor-support/armature/display/DisplayManager.h"

#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/editor-support/armature/runtime/Bone.h"

namespace studio {

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new DisplayManager();
    if (!manager->init(bone)) {
        delete manager;
        return nullptr;
    }
    manager->autorelease();
    return manager;
}

DisplayManager::DisplayManager() = default;

DisplayManager::~DisplayManager() {
    if (_displayRenderNode) _displayRenderNode->release();
}

bool DisplayManager::init(Bone* bone) {
    _bone = bone;
    return true;
}

void DisplayManager::rebuildDisplays(BoneData*) {}
void DisplayManager::setCurrentDisplayEntry(DecorativeDisplay*) {}
DecorativeDisplay* DisplayManager::getCurrentDisplayEntry() const { return _currentDecoDisplay; }
DecorativeDisplay* DisplayManager::getDisplayEntry(int) const { return nullptr; }
void DisplayManager::setVisible(bool) {}
bool DisplayManager::isVisible() const { return _visible; }
bool DisplayManager::containPoint(const bolt::Vec2&) const { return false; }
bool DisplayManager::containPoint(float x, float y) const { return containPoint(bolt::Vec2(x, y)); }
void DisplayManager::setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
bool DisplayManager::isForceChangeDisplay() const { return _forceChangeDisplay; }
void DisplayManager::addDisplay(DisplayData*, int) {}
void DisplayManager::addDisplay(bolt::Node*, int) {}
void DisplayManager::removeDisplay(int) {}
const bolt::Vector<DecorativeDisplay*>& DisplayManager::getDecorativeDisplayList() const { return _decoDisplayList; }
void DisplayManager::changeDisplayWithIndex(int, bool) {}
void DisplayManager::changeDisplayWithName(const std::string&, bool) {}
bolt::Node* DisplayManager::getDisplayRenderNode() const { return _displayRenderNode; }
int DisplayManager::getDisplayRenderNodeType() const { return _displayType; }
int DisplayManager::getCurrentDisplayIndex() const { return _displayIndex; }
bolt::Size DisplayManager::getContentSize() const { return bolt::Size(); }
bolt::Rect DisplayManager::getBoundingBox() const { return bolt::Rect(); }
bolt::Vec2 DisplayManager::getAnchorPoint() const { return bolt::Vec2(); }
bolt::Vec2 DisplayManager::getAnchorPointInPoints() const { return bolt::Vec2(); }

}  // namespace studio
