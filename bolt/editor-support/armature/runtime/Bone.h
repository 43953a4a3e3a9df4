#pragma once

// One joint of an armature. Its tween writes interpolated frame values into the tween data; each
// update turns them into a transform in armature space and places the current display with it.
// Bones form a tree: a bone updates its child bones after itself, so a parent's transform is
// fresh when its children compose with it. The armature draws the bones and calls their update.

#include <cstdint>
#include <string>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/runtime/detail/PoseTable.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

class Armature;
class ColliderDetector;
class DecorativeDisplay;
class DisplayManager;
class Skin;
class Tween;

class Bone : public bolt::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    virtual void setTransformDirty(bool dirty);
    virtual bool isTransformDirty() const;
    virtual bolt::Mat4 getNodeToArmatureTransform() const;
    // The detector of the current display entry, or null.
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const;
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const;
    // Retained, and played with the bone's movements. An armature that contains this bone (its own
    // armature, an ancestor of it, or through other links that run it) is refused with a warning.
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const;
    virtual DisplayManager* getDisplayManager() const;
    virtual void setIgnoreMovementBoneData(bool ignore);
    virtual bool isIgnoreMovementBoneData() const;
    virtual bool getIgnoreMovementBoneData() const;
    virtual void setBlendFunc(const bolt::BlendFunc& blendFunc);
    virtual const bolt::BlendFunc& getBlendFunc() const;
    virtual void setBlendDirty(bool dirty);
    virtual bool isBlendDirty() const;
    // Both hand the record itself out: what the caller writes is honoured from then on, and the
    // bone's armature keeps its bones' values in the records from then on (not in its pose table).
    virtual FrameData* getTweenData() const;
    virtual BaseData* getWorldInfo() const;

    // The displays that no parent holds are no children, yet parts of the bone: it enters them
    // with itself, so that their actions and timers run while it runs, takes them out with itself
    // and cleans them up after itself, at the end of the scheduler's step unless another bone
    // takes them by then. Child armatures and particle systems are advanced by the bone's update
    // instead, never entered of their own; a display a script put under a parent of its own
    // follows that parent.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    void setLocalZOrder(int localZOrder) override;
    void setLocalZOrderDirect(int localZOrder) override;
    // The display shown, the z order or the blend may have been changed by other code than the
    // tween's entering of key frames.
    void forgetEnteredKeyFrame() const;
    void update(float dt) override;
    bolt::Mat4 getNodeToWorldTransform() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const bolt::Color3B& parentColor) override;
    // The tween's colour applied to the display node.
    void updateColor() override;

    // The tween's z order (plus the bone data's from data version 0.3) as the local Z order.
    void updateZOrder();
    // The local z order updateZOrder gives the bone for a tween data z order of `tweenZOrder`.
    int zOrderFor(int tweenZOrder) const;

    // A bone cannot adopt itself or one of its ancestors.
    void addChildBone(Bone* child);
    void removeChildBone(Bone* child, bool recursion);
    using bolt::Node::removeFromParent;
    void removeFromParent(bool recursion);
    // In the order added; retained. They are not scene-graph children of this bone.
    const bolt::Vector<Bone*>& getChildBones() const { return _childBones; }
    // Takes the child out of the list without touching its display.
    void detachChildBone(Bone* child);
    // Whether `bone` is this bone's parent bone, or that one's, and so on.
    bool hasAncestor(const Bone* bone) const;
    void setParentBone(Bone* parent);
    Bone* getParentBone() const { return _parentBone.get(); }
    Tween* getTween() const { return _tween; }
    // getNodeToArmatureTransform without the copy, for the per-frame paths.
    const bolt::Mat4& worldTransform() const;
    // Asks for the objects a frame's update of this bone reads and writes: its tween, tween data,
    // world info and bone data (the bone itself the caller asked for; the shown skin is placed
    // when drawn).
    void prefetchFrameState() const;
    Bone* getArmatureParentBone() const { return _armatureParentBone.get(); }
    float getDataVersion() const { return _dataVersion; }

    // Pass-throughs to the display manager.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(bolt::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    // The display manager's render node and its type, as the manager last told this bone.
    bolt::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayRenderNodeType; }
    // Called by this bone's own display manager whenever its render node changes, with the
    // current entry that shows it.
    void cacheDisplayRenderNode(bolt::Node* node, int type, DecorativeDisplay* entry = nullptr);
    // The render node as a skin while it is a sprite display that is one, else null. Found once
    // when the node changes, so that the per-frame paths do not read the node to learn its type.
    Skin* getShownSkin() const { return _shownSkin; }
    // Places the shown skin with this bone's transform if an update moved the bone since the skin
    // was last placed and `skin` is that skin. The update only notes that the skin must follow:
    // the skin is placed when it is drawn or when anything reads its transform, so that skins of
    // armatures that are not drawn cost nothing and a drawn skin's memory is touched once a frame.
    void placeShownSkin(const Skin* skin);
    // The update moved the bone: its shown skin follows when next drawn or read.
    void notePlacementPending();
    // The display manager's current entry while it shows a node, as the manager last told.
    DecorativeDisplay* getDisplayEntryShown() const { return _displayEntry; }
    // That entry's collider detector, or null; kept by the bone until a detector of any entry
    // changes, so that placing the display each frame does not read the entry.
    ColliderDetector* getShownColliderDetector() const;

    // The tween data record for the tween and the armature's own use: not handed out, so the
    // armature's pose table keeps the values. The tween brackets what it does on the record with
    // the calls below.
    FrameData* tweenRecord() const { return _tweenData; }
    // The record is about to be read and written as a whole (a movement starts): it takes the
    // tween's current values from the pose table, and keeps them until the tween writes again.
    void pullTweenValues();
    // The record's transform values were written: they are the tween's current values.
    void noteTweenValuesWritten();
    // The record's z order or colour is about to change: the world info first takes the ones it
    // would have taken at the last update.
    void captureWorldMeta();

    // The armature's pose table takes this bone at `index`, from the records; detachPose writes
    // the values back into the records and leaves the table.
    void attachPose(detail::PoseTable* table, int32_t index);
    void detachPose();
    bool isPosed() const { return _poseTable != nullptr; }
    // Whether getTweenData or getWorldInfo handed a record out.
    bool recordsHandedOut() const { return _recordsHandedOut; }
    // Bone::update for every bone in `armature`'s pose table, parents before children, while
    // the armature keeps the table; `armatureMoved`: the armature's own transform changed since
    // the last update.
    static void updatePoses(Armature& armature, float dt, bool armatureMoved);
    // Fill the bone's rest record in the pose table: the node's own values and the bone data, or
    // what the bone shows.
    void readRestNode(detail::BoneRest& rest) const;
    void readRestDisplay(detail::BoneRest& rest) const;

private:
    // Whether a part runs of its own (is entered) while the bone runs.
    static bool runsWithBone(bolt::Node* part);
    // Enters the parts that run with the bone and are not running, while it runs.
    void enterParts();
    // A part that left the display list leaves the bone as a child taken out would, and is owed
    // its cleanup (detail::OwedCleanups).
    void letPartGo(bolt::Node* part);
    // Whether a list whose bone runs holds the node.
    static bool runsInAList(const bolt::Node* part);

    void composeWithParentBone(Bone* parent);
    inline static bool updatePose(const detail::PoseArrays& table, std::size_t index, bool armatureMoved);
    // Brings the world info's transform and the matrix up to date with the pose table.
    void syncWorldRecords() const;
    // The pose's matrix, built as an update builds it.
    static void poseMatrix(const detail::BonePose& pose, bolt::Mat4& matrix);
    bool hasSpecialDisplay() const;
    void invalidateArmaturePoses() const;
    // Whether the shown skin must be placed, clearing the mark.
    bool takePlacementPending();

    // What every frame's update and draw read, side by side: 56 bytes.
    BoneData* _boneData = nullptr;
    // Not retained: the display manager holds it and clears this copy when it lets go.
    bolt::Node* _displayRenderNode = nullptr;
    DecorativeDisplay* _displayEntry = nullptr;  // not retained either
    Skin* _shownSkin = nullptr;                  // the render node itself, or null
    // While the armature's pose table holds this bone's values: the table and the bone's index.
    detail::PoseTable* _poseTable = nullptr;
    int32_t _poseIndex = -1;
    int _displayRenderNodeType = DISPLAY_UNSET;
    float _dataVersion = 0.0f;
    bool _skinPlacementPending = false;
    bool _blendDirty = false;
    bool _transformDirty = true;
    bool _ignoreMovementBoneData = false;
    // What entering a key frame reads.
    DisplayManager* _displayManager = nullptr;  // owned
    Armature* _childArmature = nullptr;
    bolt::BlendFunc _blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    mutable bool _recordsHandedOut = false;
    mutable ColliderDetector* _shownDetector = nullptr;
    mutable uint32_t _shownDetectorChanges = 0;  // DecorativeDisplay::detectorChanges() when read; 0: never

    Tween* _tween = nullptr;           // owned
    FrameData* _tweenData = nullptr;   // owned
    // The armature, the parent bone and the armature's parent bone are not owned, and scripts can
    // set each of them: they read null once their object is gone. The update reads each once.
    bolt::WeakRef<Armature> _armature;
    bolt::WeakRef<Bone> _parentBone;
    mutable bolt::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;    // owned
    bolt::WeakRef<Bone> _armatureParentBone;
    bolt::Vector<Bone*> _childBones;

    friend class Armature;
    friend class DisplayManager;
};

}  // namespace studio
