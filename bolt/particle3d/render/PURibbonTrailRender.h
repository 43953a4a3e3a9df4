#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {

class Node;
class PURibbonTrail;
class ParticlePool;

// What a particle of a ribbon-trail render carries: the scene node its trail follows.
class PURibbonTrailVisualData : public Ref {
public:
    PURibbonTrailVisualData(Node* node, PURibbonTrail* trail, size_t chainIndex)
        : node(node), trail(trail), chainIndex(chainIndex) {}

    // Starts following the node (visible) or stops and clears its ribbon (not visible).
    virtual void setVisible(bool visible);

    // Kept by the render's container node, from which a script may take it (and let it die): only
    // observed, and replaced once it is no longer the container's child.
    WeakRef<Node> node;
    bool tracked = false;
    PURibbonTrail* trail;
    size_t chainIndex;
};

// Draws a fading ribbon behind every particle: each particle slot gets a scene node that the
// render moves to the particle at every draw and a chain of one ribbon trail that follows the node
// while the particle lives. Selected by the script type "RibbonTrail".
class PURibbonTrailRender : public PURender, public PUListener {
public:
    static PURibbonTrailRender* create(const std::string& textureFile = "");

    ~PURibbonTrailRender() override;

    void drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    void onRescaled(const Vec3& scale) override;
    void prepare() override;
    // Takes the ribbons' nodes out of the scene with their handlers: for a system that is whole.
    void unprepare() override;
    bool hasNodesInScene() const override { return _childNode != nullptr; }
    // Takes the container out of its parent only where that runs no handler (both off the stage);
    // one on the stage is only let go of.
    void unprepareWithoutHandlers() override;
    // Moves the trails on, once a frame: on the first particle of each update.
    void updateParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    void copyAttributesTo(PURender* render) override;

    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;

    void setUseVertexColours(bool use) { _useVertexColours = use; }
    bool isUseVertexColours() const { return _useVertexColours; }
    // A trail needs at least one element: 0 is refused.
    void setMaxChainElements(size_t maxElements);
    size_t getMaxChainElements() const { return _maxChainElements; }
    void setTrailLength(float length);
    float getTrailLength() const { return _trailLength; }
    void setTrailWidth(float width);
    float getTrailWidth() const { return _trailWidth; }
    void setRandomInitialColour(bool random) { _randomInitialColour = random; }
    bool isRandomInitialColour() const { return _randomInitialColour; }
    void setInitialColour(const Vec4& colour) { _initialColour = colour; }
    const Vec4& getInitialColour() const { return _initialColour; }
    void setColourChange(const Vec4& change) { _colourChange = change; }
    const Vec4& getColourChange() const { return _colourChange; }

    PURibbonTrail* getTrail() const { return _trail; }
    Node* getChildNode() const { return _childNode; }
    const std::string& getTextureFile() const { return _textureFile; }

protected:
    PURibbonTrailRender() = default;
    void updateVisuals(const ParticlePool& pool);
    // The data's node, or a new one in its place when a script took it out of the container: the
    // old one, kept elsewhere, is followed no more. Null without a container.
    Node* nodeOf(PURibbonTrailVisualData* data);
    // Forgets every visual data: particles of the system stop pointing at them.
    void releaseVisualData();
    // What both unprepares share: stops listening, frees the trail and the visual data, and hands
    // over the nodes' container (null when there is none), which this render keeps no more.
    RefPtr<Node> dropPrepared();

    std::vector<PURibbonTrailVisualData*> _allVisualData;  // owned
    std::vector<PURibbonTrailVisualData*> _visualData;     // free ones
    size_t _quota = 0;
    PURibbonTrail* _trail = nullptr;  // owned
    bool _useVertexColours = true;
    size_t _maxChainElements = 10;
    float _trailLength = 400.0f;
    float _trailWidth = 5.0f;
    bool _randomInitialColour = true;
    bool _setLength = false;
    bool _setWidth = false;
    Vec4 _initialColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _colourChange{0.5f, 0.5f, 0.5f, 0.5f};
    Node* _childNode = nullptr;  // retained while prepared
    std::string _textureFile;
};

}  // namespace bolt
