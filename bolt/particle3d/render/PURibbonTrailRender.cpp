#include "bolt/particle3d/render/PURibbonTrailRender.h"

#include <algorithm>
#include <new>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/core/PURandom.h"
#include "bolt/particle3d/render/PURibbonTrail.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

void PURibbonTrailVisualData::setVisible(bool visible) {
    if (!trail) return;
    if (visible && !tracked) {
        tracked = trail->trackNode(node.get());
    } else if (!visible && tracked) {
        // A node that died is forgotten by the trail itself.
        if (Node* followed = node.get()) trail->untrackNode(followed);
        tracked = false;
    }
}

PURibbonTrailRender* PURibbonTrailRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PURibbonTrailRender();
    if (!render) return nullptr;
    render->_textureFile = textureFile;
    render->autorelease();
    return render;
}

PURibbonTrailRender::~PURibbonTrailRender() {
    // A technique unprepares a render it replaces while it is whole: what is left here goes
    // without handlers.
    unprepareWithoutHandlers();
}

void PURibbonTrailRender::setMaxChainElements(size_t maxElements) {
    if (maxElements > 0) _maxChainElements = maxElements;
}

void PURibbonTrailRender::setTrailLength(float length) {
    _trailLength = length;
    _setLength = true;
}

void PURibbonTrailRender::setTrailWidth(float width) {
    _trailWidth = width;
    _setWidth = true;
}

void PURibbonTrailRender::prepare() {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
    if (!system || _trail) return;
    if (!_childNode) {
        // Without a parent for the ribbons' nodes there is no trail, and nothing to be told.
        Node* parent = system->getParent();
        if (!parent) return;
        _childNode = Node::create();
        _childNode->retain();
        parent->addChild(_childNode);
    }
    system->addListener(this);
    _quota = system->getParticleQuota();
    _trail = new PURibbonTrail("ribbon", _textureFile, 20, 1, true, true);
    _trail->setChainCount(_quota);
    _trail->setMaxElements(_maxChainElements);
    _trail->setTrailLength(_rendererScale.y * (_setLength ? _trailLength : system->getDefaultHeight()));
    _trail->setUseVertexColours(_useVertexColours);
    const float width = _rendererScale.x * (_setWidth ? _trailWidth : system->getDefaultWidth());
    _allVisualData.reserve(_quota);
    _visualData.reserve(_quota);
    for (size_t i = 0; i < _quota; ++i) {
        Node* node = Node::create();
        _childNode->addChild(node);
        auto* data = new PURibbonTrailVisualData(node, _trail, i);
        _allVisualData.push_back(data);
        _visualData.push_back(data);
        if (_randomInitialColour) {
            const float r = pu_random::randomFraction();
            const float g = pu_random::randomFraction();
            const float b = pu_random::randomFraction();
            _trail->setInitialColour(i, r, g, b, 1.0f);
        } else {
            _trail->setInitialColour(i, _initialColour);
        }
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, width);
    }
    _trail->setRelativeToNode(_childNode);
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void PURibbonTrailRender::releaseVisualData() {
    if (_allVisualData.empty()) return;
    // Particles keep their visual data across expiry; none may point at freed ones.
    forgetRenderData(_particleSystem.get(), std::vector<void*>(_allVisualData.begin(), _allVisualData.end()));
    for (PURibbonTrailVisualData* data : _allVisualData) data->release();
    _allVisualData.clear();
    _visualData.clear();
}

RefPtr<Node> PURibbonTrailRender::dropPrepared() {
    // Registered even when no trail could be made.
    if (auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem.get())) system->removeListener(this);
    if (_trail) {
        _trail->setRelativeToNode(nullptr);
        delete _trail;
        _trail = nullptr;
    }
    releaseVisualData();
    const RefPtr<Node> container(_childNode);
    if (_childNode) _childNode->release();
    _childNode = nullptr;
    return container;
}

void PURibbonTrailRender::unprepare() {
    if (!_particleSystem) return;
    const RefPtr<Node> container = dropPrepared();
    if (!container) return;
    // The handlers may do anything with the system or this render: neither keeps the nodes now.
    container->removeAllChildren();
    container->removeFromParent();
}

void PURibbonTrailRender::unprepareWithoutHandlers() {
    const RefPtr<Node> container = dropPrepared();
    if (!container) return;
    // Off the stage, and its parent too, the container leaves without an exit, and without cleanup
    // it hears nothing. On the stage, it would hear its exit: it stays where it is, and goes with
    // its parent. One that only its actions would keep goes all the same.
    Node* parent = container->getParent();
    if (parent && !container->isRunning() && !parent->isRunning()) container->removeFromParentAndCleanup(false);
    if (!container->getParent()) container->stopAllActions();
}

Node* PURibbonTrailRender::nodeOf(PURibbonTrailVisualData* data) {
    Node* node = data->node.get();
    if (node && node->getParent() == _childNode) return node;
    if (data->tracked) {
        if (node) _trail->untrackNode(node);
        data->tracked = false;
    }
    if (!_childNode) return nullptr;
    // A plain node without handlers: joining the container calls out to nothing.
    Node* fresh = Node::create();
    _childNode->addChild(fresh);
    data->node = fresh;
    return fresh;
}

void PURibbonTrailRender::updateVisuals(const ParticlePool& pool) {
    for (Particle3D* base : pool.getActiveParticleList()) {
        auto* p = static_cast<PUParticle3D*>(base);
        if (!p->renderData && !_visualData.empty()) {
            p->renderData = _visualData.back();
            _visualData.pop_back();
        }
        auto* data = static_cast<PURibbonTrailVisualData*>(p->renderData);
        if (!data) continue;
        Node* node = nodeOf(data);
        if (!node) continue;
        node->setPosition3D(p->position);
        data->setVisible(true);
        // The particle's own width goes to the chain its node is followed by.
        if (p->kind == PUParticle3D::VISUAL && p->hasOwnSize && data->tracked) {
            _trail->setInitialWidth(_trail->chainIndexOfNode(node), p->width);
        }
    }
}

void PURibbonTrailRender::drawParticles(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system);
    if (!_isVisible || !_trail || !technique) return;
    const bool visualParticles = !technique->getParticlePool().empty();
    if (visualParticles) updateVisuals(technique->getParticlePool());
    for (const auto& entry : technique->getEmittedEmitterParticlePool()) updateVisuals(entry.second);
    for (const auto& entry : technique->getEmittedSystemParticlePool()) updateVisuals(entry.second);
    if (visualParticles || !technique->getEmittedEmitterParticlePool().empty() ||
        !technique->getEmittedSystemParticlePool().empty()) {
        // Elements lie in the space of the nodes' container.
        _trail->render(renderer, _childNode ? _childNode->getNodeToWorldTransform() : transform, system);
    }
}

void PURibbonTrailRender::updateParticle(PUParticle3D* /*particle*/, float deltaTime, bool firstParticle) {
    if (_trail && firstParticle) _trail->update(deltaTime);
}

void PURibbonTrailRender::onRescaled(const Vec3& scale) {
    PURender::onRescaled(scale);
    if (!_trail) return;
    _trail->setTrailLength(scale.y * _trailLength);
    for (size_t i = 0; i < _trail->getChainCount(); ++i) _trail->setInitialWidth(i, scale.x * _trailWidth);
}

void PURibbonTrailRender::onParticleEmitted(PUParticleSystem3D* /*system*/, PUParticle3D* /*particle*/) {}

void PURibbonTrailRender::onParticleExpired(PUParticleSystem3D* /*system*/, PUParticle3D* particle) {
    if (particle && particle->renderData)
        static_cast<PURibbonTrailVisualData*>(particle->renderData)->setVisible(false);
}

PURender* PURibbonTrailRender::clone() {
    PURibbonTrailRender* render = create(_textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

void PURibbonTrailRender::copyAttributesTo(PURender* render) {
    PURender::copyAttributesTo(render);
    auto* ribbon = dynamic_cast<PURibbonTrailRender*>(render);
    if (!ribbon || ribbon == this) return;
    ribbon->_useVertexColours = _useVertexColours;
    ribbon->_maxChainElements = _maxChainElements;
    ribbon->setTrailLength(_trailLength);
    ribbon->setTrailWidth(_trailWidth);
    ribbon->_randomInitialColour = _randomInitialColour;
    ribbon->_initialColour = _initialColour;
    ribbon->_colourChange = _colourChange;
}

}  // namespace bolt
