#include "bolt/editor-support/armature/display/DisplayManager.h"

#include <new>

#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/editor-support/armature/display/DisplayBuilder.h"
#include "bolt/editor-support/armature/display/Skin.h"
#include "bolt/editor-support/armature/display/detail/DisplayKeeping.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

BoneLink BoneLink::to(Bone* bone) {
    DisplayManager* manager = bone ? bone->getDisplayManager() : nullptr;
    return manager ? manager->getBoneLink() : BoneLink();
}

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new (std::nothrow) DisplayManager();
    return detail::autoreleaseInitialised(manager, manager && manager->init(bone));
}

DisplayManager::DisplayManager() : _boneLink(std::make_shared<Bone*>(nullptr)) {}

DisplayManager::~DisplayManager() {
    // Whatever still holds a skin, detector or armature of this bone finds no bone from now on.
    *_boneLink = nullptr;
    for (DecorativeDisplay* entry : _decoDisplayList) {
        bolt::Node* display = entry->getDisplay();
        if (!display) continue;
        forgetBone(display);
        detail::DisplayHolders::drop(display, this);
        // No cleanup here: its handlers would run on a bone already dying. The bone's own cleanup
        // owed the displays theirs, which the ledger holds them for; one never cleaned up only
        // loses the actions that keep it alive.
        if (!display->getParent() && !detail::OwedCleanups::isOwed(display)) display->stopAllActions();
    }
    dropEntries();
    if (_displayRenderNode) {
        forgetBone(_displayRenderNode);
        // Only let go of: the armature never makes the shown node a child, so a parent is one a
        // script gave it, perhaps the dying bone itself, and a removal would run the node's exit
        // and cleanup handlers from here. A dying parent lets go of it as of its other children;
        // one that only its actions would keep goes all the same.
        bolt::Node* parent = _displayRenderNode->getParent();
        if (parent ? parent->getReferenceCount() == 0 : !detail::OwedCleanups::isOwed(_displayRenderNode))
            _displayRenderNode->stopAllActions();
        if (_displayRenderNode->getReferenceCount() > 0) _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
    releaseBone();
}

void DisplayManager::detachBone(Bone* bone) {
    if (!bone || bone != _bone || _retainsBone) return;
    *_boneLink = nullptr;
    for (DecorativeDisplay* entry : _decoDisplayList) forgetBone(entry->getDisplay());
    forgetBone(_displayRenderNode);
    _bone = nullptr;
}

void DisplayManager::releaseBone() {
    Bone* bone = _bone;
    const bool retained = _retainsBone;
    _bone = nullptr;
    _retainsBone = false;
    if (retained) bone->release();
}

void DisplayManager::tellBoneRenderNode() {
    if (_bone && _bone->getDisplayManager() == this) {
        _bone->cacheDisplayRenderNode(_displayRenderNode, _displayType, _currentDecoDisplay);
    }
}

bool DisplayManager::init(Bone* bone) {
    const ListChange change = beginListChange();
    if (bone != _bone) {
        // The bone this manager showed for stops drawing what it shows.
        if (_bone && _bone->getDisplayManager() == this) _bone->cacheDisplayRenderNode(nullptr, DISPLAY_UNSET);
        // Holders of the old link keep pointing at the bone they were made for, or at none.
        *_boneLink = nullptr;
        _boneLink = std::make_shared<Bone*>(bone);
        // The bone's own manager goes with the bone, or is told when the bone goes. Any other (a
        // script's) may outlive it: it holds a reference, so that it never works on a freed bone.
        releaseBone();
        _retainsBone = bone && bone->getDisplayManager() != this;
        if (_retainsBone) bone->retain();
    }
    _bone = bone;
    buildEntries(bone ? bone->getBoneData() : nullptr);
    // The displays of the bone this manager was the own one of leave that bone.
    endListChange(change);
    return true;
}

Bone* DisplayManager::ownBone() const {
    return _bone && _bone->getDisplayManager() == this ? _bone : nullptr;
}

bool DisplayManager::listsDisplay(const bolt::Node* node) const {
    for (DecorativeDisplay* entry : _decoDisplayList) {
        if (entry->getDisplay() == node) return true;
    }
    return false;
}

namespace display_manager_detail {

using NodeList = std::vector<bolt::RefPtr<bolt::Node>>;

bool listsNode(const NodeList& list, const bolt::Node* node) {
    for (const bolt::RefPtr<bolt::Node>& listed : list) {
        if (listed.get() == node) return true;
    }
    return false;
}

// Adds a node once, when `keep` keeps it.
template <class Keep>
void addOnce(NodeList& found, bolt::Node* node, Keep keep) {
    if (node && keep(node) && !listsNode(found, node)) found.emplace_back(node);
}

bool hasNoParent(bolt::Node* node) { return !node->getParent(); }
bool any(bolt::Node*) { return true; }

}  // namespace display_manager_detail

DisplayManager::PartList DisplayManager::parts(bool withShown) const {
    PartList found;
    for (DecorativeDisplay* entry : _decoDisplayList)
        display_manager_detail::addOnce(found, entry->getDisplay(), display_manager_detail::hasNoParent);
    if (withShown)
        display_manager_detail::addOnce(found, _displayRenderNode, display_manager_detail::hasNoParent);
    return found;
}

DisplayManager::PartList DisplayManager::displays() const {
    PartList found;
    for (DecorativeDisplay* entry : _decoDisplayList)
        display_manager_detail::addOnce(found, entry->getDisplay(), display_manager_detail::any);
    return found;
}

DisplayManager::ListChange DisplayManager::beginListChange() {
    // Only the own manager's parts run with a bone: no parts to hold for another.
    Bone* owner = ownBone();
    if (!owner) return ListChange{this, nullptr, {}, displays()};
    return ListChange{this, owner, parts(false), displays()};
}

void DisplayManager::giveUp(bolt::Node* node) {
    const ListChange change = beginListChange();
    // Read the size each time: showing an entry anew may run the old node's handlers.
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DecorativeDisplay* entry = _decoDisplayList.at(i);
        if (entry->getDisplay() != node) continue;
        forgetBone(node);
        entry->setDisplay(nullptr);
        showAgainIfCurrent(static_cast<int>(i));
    }
    endListChange(change);
}

void DisplayManager::endListChange(const ListChange& change) {
    // What this list took from another leaves that one first, its exit before its enter here.
    for (const bolt::RefPtr<bolt::Node>& node : displays()) {
        DisplayManager* holder = detail::DisplayHolders::holderOf(node.get());
        if (holder && holder != this) holder->giveUp(node.get());
    }
    for (const bolt::RefPtr<bolt::Node>& node : change.listed) {
        if (!listsDisplay(node.get())) detail::DisplayHolders::drop(node.get(), this);
    }
    for (DecorativeDisplay* entry : _decoDisplayList) {
        bolt::Node* node = entry->getDisplay();
        if (!node) continue;
        detail::DisplayHolders::set(node, this);
        // One that joined is this list's now: the cleanup another list owed it is off.
        if (!display_manager_detail::listsNode(change.listed, node)) detail::OwedCleanups::forgive(node);
    }
    if (Bone* owner = change.owner.get()) {
        for (const bolt::RefPtr<bolt::Node>& part : change.parts) {
            // A handler of an earlier one may have put it back, or under a parent of its own.
            if (part->getParent() || (ownBone() == owner && listsDisplay(part.get()))) continue;
            owner->letPartGo(part.get());
        }
    }
    if (Bone* bone = ownBone()) bone->enterParts();
}

void DisplayManager::forgetBone(bolt::Node* display) {
    if (!display || !_bone) return;
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (armature->getParentBone() == _bone) armature->setParentBone(nullptr);
    }
}

void DisplayManager::rebuildDisplays(BoneData* boneData) {
    const ListChange change = beginListChange();
    buildEntries(boneData);
    endListChange(change);
}

void DisplayManager::buildEntries(BoneData* boneData) {
    // The current entry is one of those about to go: nothing is shown until a frame says so.
    if (_currentDecoDisplay) {
        setCurrentDisplayEntry(nullptr);
        setDisplayIndex(-1);
    }
    for (DecorativeDisplay* entry : _decoDisplayList) forgetBone(entry->getDisplay());
    dropEntries();
    if (!boneData) return;
    for (DisplayData* displayData : boneData->displays) {
        DecorativeDisplay* entry = DecorativeDisplay::create();
        if (!entry) continue;
        entry->setDisplayData(displayData);
        DisplayBuilder::build(_bone, entry);
        keepEntry(entry);
    }
}

DecorativeDisplay* DisplayManager::entryForIndex(int index) {
    if (index >= 0 && index < _decoDisplayList.size()) return _decoDisplayList.at(index);
    DecorativeDisplay* entry = DecorativeDisplay::create();
    if (entry) keepEntry(entry);
    return entry;
}

void DisplayManager::keepEntry(DecorativeDisplay* entry) {
    bolt::HoldLinks::add(this, entry, bolt::HoldLinks::Link::Contains);
    _decoDisplayList.pushBack(entry);
}

void DisplayManager::dropEntries() {
    for (DecorativeDisplay* entry : _decoDisplayList)
        bolt::HoldLinks::remove(this, entry, bolt::HoldLinks::Link::Contains);
    _decoDisplayList.clear();
}

void DisplayManager::showAgainIfCurrent(int index) {
    if (index != _displayIndex) return;
    setDisplayIndex(-1);
    changeDisplayWithIndex(index, false);
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (!displayData) return;
    const ListChange change = beginListChange();
    DecorativeDisplay* entry = entryForIndex(index);
    if (!entry) return;
    forgetBone(entry->getDisplay());
    DisplayBuilder::attach(_bone, entry, displayData);
    showAgainIfCurrent(index);
    endListChange(change);
}

void DisplayManager::addDisplay(bolt::Node* display, int index) {
    // Refused before anything changes (a skin is pointed at the bone, a particle system taken off
    // its parent): the bone draws its display, and one that contains the bone (its armature, an
    // ancestor of it) would draw itself. One that only holds the bone is taken, and the entry's
    // setDisplay warns of the cycle.
    // Named by its bone, which is what a script knows of this manager.
    if (display && bolt::HoldLinks::refuseContainment(this, display, "DisplayManager::addDisplay", _bone)) return;
    const ListChange change = beginListChange();
    DecorativeDisplay* entry = entryForIndex(index);
    if (!entry) return;
    // Taking a particle system off its parent may free it before the entry holds it.
    bolt::RefPtr<bolt::Node> keep(display);

    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        SpriteDisplayData* spriteData = SpriteDisplayData::create();
        spriteData->displayName = skin->getDisplayName();
        DisplayBuilder::fitSpriteToTexture(_bone, entry, skin->getDisplayName(), skin);

        // The skin takes the placement of this entry's sprite, else of the nearest sprite entry
        // before the last one, else the defaults.
        auto* source = dynamic_cast<SpriteDisplayData*>(entry->getDisplayData());
        for (ssize_t i = _decoDisplayList.size() - 2; !source && i >= 0; --i) {
            source = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
        }
        if (source) {
            spriteData->skinTransform.copy(&source->skinTransform);
            skin->setSkinTransform(source->skinTransform);
        } else {
            skin->setSkinTransform(BaseData());
        }
        displayData = spriteData;
    } else if (auto* particles = dynamic_cast<bolt::ParticleSystemQuad*>(display)) {
        DisplayBuilder::detachParticleSystem(particles);
        displayData = ParticleDisplayData::create();
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        ArmatureDisplayData* armatureData = ArmatureDisplayData::create();
        armatureData->displayName = armature->getName();
        armature->setParentBone(_bone);
        displayData = armatureData;
    } else {
        displayData = DisplayData::create();
    }

    if (entry->getDisplay() != display) forgetBone(entry->getDisplay());
    entry->setDisplay(display);
    entry->setDisplayData(displayData);
    showAgainIfCurrent(index);
    endListChange(change);
}

void DisplayManager::removeDisplay(int index) {
    if (index < 0 || index >= _decoDisplayList.size()) {
        BOLT_LOG_WARN("DisplayManager: no display %d to remove (%d displays)", index,
                       static_cast<int>(_decoDisplayList.size()));
        return;
    }
    const ListChange change = beginListChange();
    if (index == _displayIndex) {
        setCurrentDisplayEntry(nullptr);
        setDisplayIndex(-1);
    }
    // Hiding a node a script put under a parent of its own ran its handlers: the list may have
    // changed.
    if (index < _decoDisplayList.size()) {
        forgetBone(_decoDisplayList.at(index)->getDisplay());
        bolt::HoldLinks::remove(this, _decoDisplayList.at(index), bolt::HoldLinks::Link::Contains);
        _decoDisplayList.erase(index);
    }
    endListChange(change);
}

void DisplayManager::setDisplayIndex(int index) {
    if (index == _displayIndex) return;
    _displayIndex = index;
    if (_bone) _bone->forgetEnteredKeyFrame();
}

void DisplayManager::setForceChangeDisplay(bool force) {
    if (force == _forceChangeDisplay) return;
    _forceChangeDisplay = force;
    if (_bone) _bone->forgetEnteredKeyFrame();
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    setForceChangeDisplay(force);
    if (index == _displayIndex) return;
    if (index >= _decoDisplayList.size()) {
        BOLT_LOG_WARN("DisplayManager: no display %d to show (%d displays)", index,
                       static_cast<int>(_decoDisplayList.size()));
        return;
    }
    setDisplayIndex(index);
    if (index < 0) {
        if (_displayRenderNode) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDisplayEntry(nullptr);
        }
        return;
    }
    setCurrentDisplayEntry(_decoDisplayList.at(index));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* displayData = _decoDisplayList.at(i)->getDisplayData();
        if (displayData && displayData->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDisplayEntry(DecorativeDisplay* entry) {
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector()) {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    _currentDecoDisplay = entry;
    if (entry && entry->getColliderDetector()) entry->getColliderDetector()->setActive(true);

    bolt::Node* display = entry ? entry->getDisplay() : nullptr;
    // Kept before the old node goes: it may be the same node shown again.
    if (display) display->retain();

    if (bolt::Node* old = _displayRenderNode) {
        _displayRenderNode = nullptr;
        tellBoneRenderNode();
        if (dynamic_cast<Armature*>(old) && _bone) _bone->setChildArmature(nullptr);
        old->removeFromParentAndCleanup(true);
        old->release();
    }

    _displayRenderNode = display;
    if (!display) {
        _displayType = DISPLAY_UNSET;
        tellBoneRenderNode();
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (_bone) _bone->setChildArmature(armature);
        armature->setParentBone(_bone);
    } else if (auto* particles = dynamic_cast<bolt::ParticleSystem*>(display)) {
        particles->resetSystem();
    }
    if (_bone) {
        display->setColor(_bone->getDisplayedColor());
        display->setOpacity(_bone->getDisplayedOpacity());
    }
    display->setVisible(_visible);
    DisplayData* displayData = entry->getDisplayData();
    _displayType = displayData ? displayData->displayType : DISPLAY_UNSET;
    tellBoneRenderNode();
}

DecorativeDisplay* DisplayManager::getDisplayEntry(int index) const {
    if (index < 0 || index >= _decoDisplayList.size()) return nullptr;
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

bool DisplayManager::containPoint(const bolt::Vec2& point) const {
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay) return false;
    DisplayData* displayData = _currentDecoDisplay->getDisplayData();
    if (!displayData || displayData->displayType != DISPLAY_SPRITE) return false;
    bolt::Node* display = _currentDecoDisplay->getDisplay();
    bolt::Node* sprite = display ? display->getChildByTag(0) : nullptr;
    if (!sprite) return false;
    bolt::Vec2 out;
    return DisplayBuilder::spriteContainsPoint(sprite, point, &out);
}

bool DisplayManager::containPoint(float x, float y) const { return containPoint(bolt::Vec2(x, y)); }

bolt::Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : bolt::Size(0, 0);
}

bolt::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : bolt::Rect(0, 0, 0, 0);
}

bolt::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : bolt::Vec2(0, 0);
}

bolt::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : bolt::Vec2(0, 0);
}

}  // namespace studio
