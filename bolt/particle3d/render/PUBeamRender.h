#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/core/PUHermiteSpline.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/render/PUBillboardChain.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {

// What a particle of a beam render carries: its chain and the jittered midpoints of its beam.
class PUParticle3DBeamVisualData : public Ref {
public:
    static constexpr size_t kMaxSegments = 100;

    PUParticle3DBeamVisualData(size_t index, PUBillboardChain* billboardChain)
        : chainIndex(index), chain(billboardChain) {}

    // Every element of the beam's chain gets the width, or none when not visible.
    virtual void setVisible(bool visible, float width);

    size_t chainIndex;
    Vec3 currentPoints[kMaxSegments];  // the midpoints drawn
    Vec3 targetPoints[kMaxSegments];   // where they are heading
    float timeUntilUpdate = 0.0f;
    PUBillboardChain* chain;  // the render's
};

// Draws a lightning-like beam from the system to every visual particle: one chain a beam, its
// elements laid along a spline through a few midpoints that are thrown aside at a fixed interval
// and jump or glide to their new places. Selected by the script type "Beam".
class PUBeamRender : public PURender, public PUListener {
public:
    static PUBeamRender* create(const std::string& textureFile = "");

    ~PUBeamRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    void prepare() override;
    void unprepare() override;
    void updateParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    void copyAttributesTo(PURender* render) override;

    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;

    // A beam is either coloured per vertex or textured, never both.
    void setUseVertexColours(bool use);
    bool isUseVertexColours() const { return _useVertexColours; }
    // A beam needs at least one element: 0 is refused.
    void setMaxElements(size_t maxElements);
    size_t getMaxElements() const { return _maxChainElements; }
    void setUpdateInterval(float interval) { _updateInterval = interval; }
    float getUpdateInterval() const { return _updateInterval; }
    void setDeviation(float deviation) { _deviation = deviation; }
    float getDeviation() const { return _deviation; }
    // At most PUParticle3DBeamVisualData::kMaxSegments.
    void setNumberOfSegments(size_t segments);
    size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    bool isJump() const { return _jump; }
    void setTexCoordDirection(PUBillboardChain::TexCoordDirection direction) {
        _texCoordDirection = direction;
    }
    PUBillboardChain::TexCoordDirection getTexCoordDirection() const { return _texCoordDirection; }

    PUBillboardChain* getChain() const { return _billboardChain.get(); }
    const std::string& getTextureFile() const { return _textureFile; }

protected:
    PUBeamRender() = default;
    void releaseVisualData();

    std::string _textureFile;
    std::unique_ptr<PUBillboardChain> _billboardChain;
    std::vector<PUParticle3DBeamVisualData*> _allVisualData;  // owned
    std::vector<PUParticle3DBeamVisualData*> _visualData;     // free ones
    size_t _quota = 0;
    bool _useVertexColours = false;
    size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.0f;
    size_t _numberOfSegments = 2;
    bool _jump = false;
    PUBillboardChain::TexCoordDirection _texCoordDirection = PUBillboardChain::TCD_V;
    // Reused by every beam of every frame.
    PUHermiteSpline _spline;
};

}  // namespace bolt
