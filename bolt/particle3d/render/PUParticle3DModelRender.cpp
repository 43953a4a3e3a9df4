/*
 * Draws each active particle as a whole model instance. The first visible draw creates the
 * sprites, up to the smaller of the particle quota and the cap, and measures the first of them;
 * later draws reuse both. Each draw walks the active list and gives the next sprite the next
 * particle's transform, tint and opacity. A sprite is therefore not tied to one particle, and
 * every draw has to set all of these again.
 */
#include "bolt/particle3d/render/PUParticle3DModelRender.h"

#include <algorithm>
#include <new>

#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"

namespace bolt {

namespace model_render_detail {

// A particle extent over the model's: a flat model keeps the particle's extent on its flat axis.
float scaleOf(float particleExtent, float modelExtent) {
    // The test also keeps the division away from zero: particle extent 2 over model extent 4 gives
    // 0.5, while over a flat axis of extent 0 it gives 2.
    return modelExtent > 0.0f ? particleExtent / modelExtent : particleExtent;
}

// Clamping comes first so that the cast stays within a byte. The fraction is cut off, not rounded:
// 0.5 gives 127, and 1 or more gives 255.
uint8_t channelOf(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

}  // namespace model_render_detail

PUParticle3DModelRender* PUParticle3DModelRender::create(const std::string& modelFile,
                                                         const std::string& textureFile) {
    auto* render = new (std::nothrow) PUParticle3DModelRender();
    if (!render) return nullptr;
    render->_modelFile = modelFile;
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

PUParticle3DModelRender::PUParticle3DModelRender() {
    _rotatesAutomatically = true;
}

PUParticle3DModelRender::~PUParticle3DModelRender() {
    for (Sprite3D* sprite : _sprites) sprite->release();
}

void PUParticle3DModelRender::drawParticles(Renderer* renderer, const Mat4& transform,
                                            ParticleSystem3D* system) {
    using namespace model_render_detail;
    if (!_isVisible || !system) return;
    if (_sprites.empty()) {
        const uint32_t slots = std::min(system->getParticleQuota(), kMaxSprites);
        for (uint32_t i = 0; i < slots; ++i) {
            Sprite3D* sprite = Sprite3D::create(_modelFile);
            if (!sprite) break;  // the same file fails for every slot
            sprite->setTexture(_textureFile);
            // This reference keeps the sprite alive between draws; the destructor gives it back.
            sprite->retain();
            _sprites.push_back(sprite);
        }
        if (_sprites.empty()) {
            // Tried again after the next start makes the render visible.
            _isVisible = false;
            return;
        }
        const AABB& box = _sprites.front()->getAABB();
        _spriteSize = box._max - box._min;
    }

    Quaternion systemRotation;
    // Only the rotation is taken from the transform; the particle's position is used below as it
    // stands.
    transform.decompose(nullptr, &systemRotation, nullptr);
    size_t index = 0;
    for (Particle3D* base : system->getParticlePool().getActiveParticleList()) {
        if (index == _sprites.size()) break;
        auto* p = static_cast<PUParticle3D*>(base);
        Mat4 model;
        Mat4::createRotation(systemRotation * p->orientation, &model);
        Mat4 scale;
        Mat4::createScale(scaleOf(p->width, _spriteSize.x), scaleOf(p->height, _spriteSize.y),
                          scaleOf(p->depth, _spriteSize.z), &scale);
        model.multiply(scale);
        // The translation is written after the scale has been multiplied in, so the particle's
        // size does not stretch its position.
        model.m[12] = p->position.x;
        model.m[13] = p->position.y;
        model.m[14] = p->position.z;
        Sprite3D* sprite = _sprites[index++];
        sprite->setColor(Color3B(channelOf(p->color.x), channelOf(p->color.y), channelOf(p->color.z)));
        sprite->setOpacity(channelOf(p->color.w));
        sprite->draw(renderer, model, 0);
    }
}

PURender* PUParticle3DModelRender::clone() {
    PUParticle3DModelRender* render = create(_modelFile, _textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

}  // namespace bolt
