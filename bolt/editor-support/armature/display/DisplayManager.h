#pragma once

// A bone's displays: the list of entries (one per display index), which one is current, and the
// node shown now. The shown node is never a child in the scene graph: the armature draws skins and
// child armatures itself and visits the rest. The displays that no parent holds are the bone's
// parts all the same: they run while the bone runs and are cleaned up after it (Bone::onEnter).
// A node is in one manager's list at a time (detail::DisplayHolders).

#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/display/BoneLink.h"
#include "bolt/editor-support/armature/display/DecorativeDisplay.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Node;
}

namespace studio {

class Bone;
class BoneData;
class DisplayData;

class DisplayManager : public bolt::Ref {
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager();
    ~DisplayManager() override;

    // Stores the bone and builds the entries from its bone data. A manager that is not the bone's
    // own (one a script made for it) keeps the bone alive while it points at it.
    bool init(Bone* bone);

    // Empties the list, then one entry per display of the bone data, each built at once.
    virtual void rebuildDisplays(BoneData* boneData);

    // Fills the entry at `index`, or a new one at the end when `index` names none; an entry that
    // is shown now is shown anew. A node is in one list at a time: one that another list holds
    // leaves it first (its entries there stay, empty). A display that leaves the list (and no
    // parent holds) exits at once, as a child taken out would, and is cleaned up at the end of
    // the scheduler's step unless a bone takes it by then; one that joins it runs while the bone
    // runs.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(bolt::Node* display, int index);
    // An index that names no entry is logged and ignored.
    void removeDisplay(int index);

    const bolt::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    // -1 (or any negative index) shows nothing; an index past the last entry is logged and ignored.
    void changeDisplayWithIndex(int index, bool force);
    // The first entry whose display data has that name; nothing when none has.
    void changeDisplayWithName(const std::string& name, bool force);

    bolt::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setCurrentDisplayEntry(DecorativeDisplay* entry);
    virtual DecorativeDisplay* getCurrentDisplayEntry() const { return _currentDecoDisplay; }
    // Null for an index that names no entry.
    virtual DecorativeDisplay* getDisplayEntry(int index) const;

    // Changes nothing, the flag included, while no node is shown.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Whether the shown sprite display contains the point (world space).
    virtual bool containPoint(const bolt::Vec2& point) const;
    virtual bool containPoint(float x, float y) const;

    // While set, key frames do not switch the display.
    virtual void setForceChangeDisplay(bool force);
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    // Those of the shown node; zero without one.
    bolt::Size getContentSize() const;
    bolt::Rect getBoundingBox() const;
    bolt::Vec2 getAnchorPoint() const;
    bolt::Vec2 getAnchorPointInPoints() const;

    // Null once the bone this manager belongs to is gone.
    Bone* getBone() const { return _bone; }
    // The bone is going away (called by the bone on its own manager): the displays let go of it
    // and the manager works without a bone from now on, should something still hold it.
    void detachBone(Bone* bone);
    // What the bone's skins, detectors and shown armatures hold instead of the bone itself.
    BoneLink getBoneLink() const { return BoneLink(_boneLink); }

private:
    friend class Bone;
    using PartList = std::vector<bolt::RefPtr<bolt::Node>>;
    // A change of the list, from before it to after: what was held then.
    struct ListChange {
        bolt::RefPtr<DisplayManager> self;  // the change's call-outs may let go of the manager
        bolt::RefPtr<Bone> owner;           // the bone whose own manager this was, or null
        PartList parts;
        PartList listed;  // every display, each once
    };

    // The displays of the list that no parent holds, each once, and the shown node as well when
    // withShown (one a script showed from an entry of its own): the bone's parts.
    PartList parts(bool withShown) const;
    // Every display of the list, each once, parent or not.
    PartList displays() const;
    // Another list takes the node: its entries here stay, empty.
    void giveUp(bolt::Node* node);
    bool listsDisplay(const bolt::Node* node) const;
    // The bone whose own manager this is, or null (a manager a script made, or one whose bone has
    // gone): only the own manager's displays are drawn, and run, with a bone.
    Bone* ownBone() const;
    ListChange beginListChange();
    // The nodes that joined the list leave the list that held them; the parts that left it leave
    // their bone with their handlers; those that joined it start running when the bone runs.
    void endListChange(const ListChange& change);
    // rebuildDisplays, without the handlers.
    void buildEntries(BoneData* boneData);
    // The entry that `index` names, or a new one appended to the list.
    DecorativeDisplay* entryForIndex(int index);
    // A display that the manager lets go of stops pointing at the bone.
    void forgetBone(bolt::Node* display);
    void showAgainIfCurrent(int index);
    // The shown index and the force flag change only here: the bone's tween learns of it.
    void setDisplayIndex(int index);
    // The owning bone keeps its own copy of the render node and its type for the per-frame paths.
    // Not from the destructor: a manager made for a bone it does not belong to may outlive it, and
    // the bone's own manager goes only with the bone or when the bone takes a new one.
    void tellBoneRenderNode();
    // Lets go of the bone this manager was made for (its reference too, when it holds one).
    void releaseBone();

    // The list's holds on its entries, listed among the strong links.
    void keepEntry(DecorativeDisplay* entry);
    void dropEntries();

    bolt::Vector<DecorativeDisplay*> _decoDisplayList;
    DecorativeDisplay* _currentDecoDisplay = nullptr;  // one of the list's entries, not retained
    bolt::Node* _displayRenderNode = nullptr;          // retained
    int _displayType = 3;                              // DISPLAY_UNSET
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;  // the owner, or a retained bone when this is not that bone's own manager
    bool _retainsBone = false;
    std::shared_ptr<Bone*> _boneLink;
};

}  // namespace studio
