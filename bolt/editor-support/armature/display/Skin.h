#pragma once

// The sprite a bone shows. It lives in the armature's space: its transform is the bone's composed
// with the skin's own offset, and the armature draws it.

#include <string>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/scene/sprites/Sprite.h"

namespace studio {

class Armature;
class Bone;

class Skin : public bolt::Sprite {
public:
    static Skin* create();
    static Skin* create(const std::string& file);
    // Null when the sprite frame cache has no frame of that name.
    static Skin* createWithSpriteFrameName(const std::string& name);

    Skin();
    ~Skin() override;

    using bolt::Sprite::initWithSpriteFrameName;
    bool initWithSpriteFrameName(const std::string& name) override;
    using bolt::Sprite::initWithFile;
    bool initWithFile(const std::string& file) override;

    virtual void setSkinTransform(const BaseData& values);
    virtual const BaseData& getSkinTransform() const;
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const;
    virtual const std::string& getDisplayName() const;

    using bolt::Sprite::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    bolt::Mat4 getNodeToWorldTransform() const override;

    // The bone's armature-space transform times the skin matrix becomes the node's transform.
    void updateArmatureTransform();
    bolt::Mat4 getNodeToWorldTransformAR() const;

protected:
    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    bolt::Mat4 _skinTransform;
    std::string _displayName;
    bolt::QuadCommand _quadCommand;
};

}  // namespace studio
