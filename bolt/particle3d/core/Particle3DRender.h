#pragma once

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class Mat4;
class ParticleSystem3D;
class Renderer;

// Base of the render that draws a particle system's particles.
class Particle3DRender : public Ref {
public:
    ~Particle3DRender() override = default;

    virtual void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) = 0;
    virtual void onSystemStart() { _isVisible = true; }
    virtual void onSystemStop() { _isVisible = false; }
    virtual void onRescaled(const Vec3& scale) { _rendererScale = scale; }
    virtual void setDepthTest(bool isDepthTest) { _depthTest = isDepthTest; }
    virtual void setDepthWrite(bool isDepthWrite) { _depthWrite = isDepthWrite; }

    bool isVisible() const { return _isVisible; }
    void setVisible(bool visible) { _isVisible = visible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }
    // The system that holds this one; null once that system is gone.
    ParticleSystem3D* getParticleSystem() const { return _particleSystem.get(); }
    void setParticleSystem(ParticleSystem3D* system);

protected:
    Particle3DRender() = default;

    // The owner holds this one: the link back observes. A script can hand the component to another
    // system that dies first.
    WeakRef<ParticleSystem3D> _particleSystem;
    bool _isVisible = true;
    Vec3 _rendererScale{1.0f, 1.0f, 1.0f};
    bool _depthTest = true;
    bool _depthWrite = false;
};

}  // namespace bolt
