#pragma once

#include "bolt/renderer/BlendFunc.h"

namespace bolt {

class Texture2D;

// What a node that blends offers to generic code (actions, bindings, readers) without knowing its
// class. Data-free: the node keeps the blend function itself.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

// A blending node that draws with one texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace bolt
