#pragma once

// The sprite a bone shows as its sprite display. It is placed in its armature's space, not in a
// node parent's: its transform is the bone's composed with the skin's own placement, and the
// armature draws it under the armature's model-view matrix.

#include <string>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/editor-support/armature/display/BoneLink.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/scene/sprites/Sprite.h"

namespace studio {

class Bone;

class Skin : public bolt::Sprite {
public:
    // Null when the file cannot be loaded or the frame is not in the sprite frame cache.
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);

    Skin();
    ~Skin() override;

    // The display name becomes the frame name or the file, whether or not it could be loaded.
    using bolt::Sprite::initWithSpriteFrameName;
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    using bolt::Sprite::initWithFile;
    bool initWithFile(const std::string& fileName) override;

    // The skin's own placement within its bone: position, skews in radians, scales.
    virtual void setSkinTransform(const BaseData& values);
    virtual const BaseData& getSkinTransform() const { return _skinTransform; }
    virtual void setBone(Bone* bone);
    // Null once the bone is gone.
    virtual Bone* getBone() const { return _bone.get(); }
    virtual const std::string& getDisplayName() const { return _displayName; }

    // The node's transform becomes the bone's transform in armature space times the skin's own.
    void updateArmatureTransform();
    // The same for the bone that shows the skin, its transform in armature space given, as the
    // bone's update places its display: the bone is not looked up again.
    void updateArmatureTransformFor(const Bone* bone, const bolt::Mat4& boneTransform);
    // The quad's corners in armature space (all at the origin while hidden).
    void updateTransform() override;
    // updateTransform for a skin its bone has just placed.
    void updateQuad();
    using bolt::Sprite::draw;
    // Under the model-view matrix on top of the director's stack: the armature's, which loaded it.
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

    // Both place the skin first when its bone moved since it was last placed.
    bolt::Mat4 getNodeToParentTransform() const override;
    const bolt::Mat4& getParentToNodeTransform() const override;
    bolt::Mat4 getNodeToWorldTransform() const override;
    // The same with the translation moved to the anchor point.
    bolt::Mat4 getNodeToWorldTransformAR() const;

    // The quad the next draw submits, as the last updateTransform left it.
    const bolt::ColorTexQuad& getSkinQuad() const { return _quad; }

private:
    // Placement its bone left for the first reader.
    void placeIfPending() const;
    // The world transform of the space the skin is placed in: its armature's.
    bolt::Mat4 armatureToWorld() const;

    BaseData _skinTransform;
    BoneLink _bone;
    const Bone* _linkedBone = nullptr;  // the bone the link was made for, never read through
    bolt::Mat4 _skinMatrix;
    std::string _displayName;
    bolt::ColorTexQuad _quad{};
};

}  // namespace studio
