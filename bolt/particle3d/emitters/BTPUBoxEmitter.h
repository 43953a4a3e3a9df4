#pragma once

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits particles uniformly inside a box centred on the emitter, the box turning with the technique.
class BTPUBoxEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_SIZE = 100.0f;

    static BTPUBoxEmitter* create();

    float getWidth() const { return _width; }
    void setWidth(float width);
    float getHeight() const { return _height; }
    void setHeight(float height);
    float getDepth() const { return _depth; }
    void setDepth(float depth);

    void assignParticlePosition(PUParticle3D* particle) override;
    BTPUBoxEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    BTPUBoxEmitter() = default;

    float _height = DEFAULT_SIZE;
    float _width = DEFAULT_SIZE;
    float _depth = DEFAULT_SIZE;
    float _halfWidth = 0.5f * DEFAULT_SIZE;
    float _halfHeight = 0.5f * DEFAULT_SIZE;
    float _halfDepth = 0.5f * DEFAULT_SIZE;
};

// "box_width", "box_height", "box_depth" (or the "box_em_" forms).
class BTPUBoxEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
