#pragma once

// The node that shows one armature: a tree of bones built by name from the data manager's
// armature, animation and texture data, animated by one ArmatureAnimation. The bones are its
// children, but it draws them itself.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/runtime/detail/PoseTable.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace studio {

class ArmatureAnimation;
class BatchNode;
class Bone;

class Armature : public bolt::Node, public bolt::BlendProtocol {
public:
    // How many bones deep a file's parent chains may go: far beyond any real skeleton, and what the
    // bone by bone update (one call level per bone) can take. A deeper file is refused.
    static constexpr int kMaxBoneDepth = 512;

    // The empty armature "new_armature", registered with the data manager under that name.
    static Armature* create();
    // Null for a name the data manager does not define, with a warning naming it (once per name)
    // unless an armature data file asked for is missing: that file's warning has said it.
    static Armature* create(const std::string& name);
    // For an armature shown inside a bone of another armature.
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // With a parent name the dictionary does not hold (or none), the bone becomes a root bone.
    virtual void addBone(Bone* bone, const std::string& parentName);
    // Null when absent.
    virtual Bone* getBone(const std::string& name) const;
    // An empty parent name only detaches the bone: it is then no longer updated.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const bolt::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // The topmost (last added) bone whose display contains the point, or null.
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const bolt::BlendFunc& blendFunc) override;
    const bolt::BlendFunc& getBlendFunc() const override;

    virtual void updateOffsetPoint();
    virtual const bolt::Vec2& getOffsetPoints() const;
    // Retained. An animation whose user object holds this armature is taken, with a warning.
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const;
    // The node's own transform changed since the last update.
    virtual bool getArmatureTransformDirty() const;
    // Debug outline of every collider body.
    virtual void drawColliderOutlines();
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const;
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const;
    virtual void setVersion(float version);
    virtual float getVersion() const;
    virtual void setBatchNode(BatchNode* batchNode);
    virtual BatchNode* getBatchNode() const;

    void setAnchorPoint(const bolt::Vec2& point) override;
    const bolt::Vec2& getAnchorPointInPoints() const override;
    void onEnter() override;
    void onExit() override;
    using bolt::Node::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;
    using bolt::Node::visit;
    void visit(bolt::Renderer* renderer, const bolt::Mat4& parentTransform, uint32_t parentFlags) override;
    bolt::Rect getBoundingBox() const override;
    void update(float dt) override;
    bolt::Mat4 getNodeToParentTransform() const override;

    const bolt::Vector<Bone*>& getRootBones() const { return _rootBones; }

private:
    friend class Bone;

    // Whether the bones' per-frame values live in the pose table.
    enum class PoseTableState : uint8_t {
        unbuilt,     // built on the next update
        built,
        unusable,    // the bone tree or a display needs the bone by bone update, until it changes
        refused,     // a record was handed out: the bones work on their records for good
    };
    // The table's values go back into the bones' records; the table is built again when next used.
    void invalidatePoses();
    void refusePoseTable();
    // A bone of this armature shows another display.
    void noteDisplayChanged(const Bone* bone);
    // Builds the table when needed; whether the update may use it.
    bool preparePoses();
    bool addToPoseTable(Bone* bone, int32_t parent);
    void updatePoses(float dt);

    // Builds the bone of that name of the armature data with its missing ancestors, parents first;
    // the bone, or null. `depths` holds the depth of every bone built so far. False in `refused`,
    // with a log line, when the chain goes deeper than kMaxBoneDepth.
    Bone* buildBone(const std::string& boneName, std::unordered_map<const Bone*, int>& depths, bool& refused);
    void dropBones();
    void dropAnimation();
    // Asks for the state of every bone that the update is about to read and write, or only for
    // the nodes the bones show, which drawing reads.
    void prefetchBones(bool shownNodesOnly) const;

    ArmatureData* _armatureData = nullptr;  // retained: the data manager may drop it at any time
    // The batch node that draws this armature; a script may set any, which may go first.
    bolt::WeakRef<BatchNode> _batchNode;
    // The bone of another armature this one is shown in: not owned, and a script may set it.
    bolt::WeakRef<Bone> _parentBone;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    bolt::Map<std::string, Bone*> _boneDic;
    bolt::Vector<Bone*> _rootBones;
    bolt::BlendFunc _blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    bolt::Vec2 _offsetPoint;
    bolt::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;  // one reference, listed in HoldLinks
    std::unique_ptr<detail::PoseTable> _poseTable;
    PoseTableState _poseTableState = PoseTableState::unbuilt;
};

}  // namespace studio
