#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {

class Sprite3D;

// Draws a 3D model per particle: one 3D sprite per particle slot, scaled to the particle's size,
// turned by the system's rotation followed by the particle's orientation and tinted with its
// colour. Selected by the script type "Entity" with a mesh name.
class PUParticle3DModelRender : public PURender {
public:
    // Sprites one render makes at most: every one is a whole model instance, so a quota far beyond
    // any effect's draws only its first particles.
    static constexpr uint32_t kMaxSprites = 2048;

    // No model is loaded before the first draw.
    static PUParticle3DModelRender* create(const std::string& modelFile, const std::string& textureFile = "");

    ~PUParticle3DModelRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _textureFile; }
    const std::vector<Sprite3D*>& getSprites() const { return _sprites; }
    // Extents of the first sprite's bounding box, to which particle sizes are scaled.
    const Vec3& getSpriteSize() const { return _spriteSize; }

protected:
    PUParticle3DModelRender();

    std::vector<Sprite3D*> _sprites;  // each retained
    std::string _modelFile;
    std::string _textureFile;
    Vec3 _spriteSize;
};

}  // namespace bolt
