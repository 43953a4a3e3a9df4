/*
 * Draws a beam from the technique's position to each visual particle, bent by randomly placed
 * points. prepare() creates the billboard chain set and one visual data item per chain. As a
 * listener, the render lends an item to an emitted particle through renderData and takes it back
 * at expiry. In between, updateParticle moves the item's points and drawParticles lays a spline
 * through them into the chain. _allVisualData holds every item for release, while _visualData
 * holds just the free ones.
 */
#include "bolt/particle3d/render/PUBeamRender.h"

#include <algorithm>
#include <new>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/core/PURandom.h"

namespace bolt {

// Hides a beam by giving its elements zero width; the elements stay in the chain for the next
// particle.
void PUParticle3DBeamVisualData::setVisible(bool visible, float width) {
    if (!chain) return;
    for (size_t i = 0; i < chain->getMaxElements(); ++i) {
        PUBillboardChain::Element element = chain->getElement(chainIndex, i);
        element.width = visible ? width : 0.0f;
        chain->updateElement(chainIndex, i, element);
    }
}

PUBeamRender* PUBeamRender::create(const std::string& textureFile) {
    auto* render = new (std::nothrow) PUBeamRender();
    if (!render) return nullptr;
    render->_textureFile = textureFile;
    render->_rotatesAutomatically = true;
    render->autorelease();
    return render;
}

PUBeamRender::~PUBeamRender() {
    // A technique unprepares its render before it lets it go in its own destruction: only a render
    // replaced while prepared still has a live system to leave.
    if (_particleSystem && _billboardChain) unprepare();
    // Does nothing when unprepare() has already emptied the list.
    releaseVisualData();
}

void PUBeamRender::setUseVertexColours(bool use) {
    _useVertexColours = use;
    if (_billboardChain) {
        _billboardChain->setUseVertexColours(use);
        _billboardChain->setUseTextureCoords(!use);
    }
}

void PUBeamRender::setMaxElements(size_t maxElements) {
    // Zero is ignored and the former length stays.
    if (maxElements > 0) _maxChainElements = maxElements;
}

void PUBeamRender::setNumberOfSegments(size_t segments) {
    // The clamp keeps the point loops in updateParticle and drawParticles within kMaxSegments.
    _numberOfSegments = std::min(segments, PUParticle3DBeamVisualData::kMaxSegments);
}

void PUBeamRender::prepare() {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
    // An existing chain means that the render is already prepared; stopping here avoids a second
    // listener registration and a second set of items.
    if (!system || _billboardChain) return;
    system->addListener(this);
    _billboardChain = std::make_unique<PUBillboardChain>("beam", _textureFile, 20, 1, true, true, true);
    _billboardChain->setDynamic(true);
    _billboardChain->setChainCount(system->getParticleQuota());
    _billboardChain->setMaxElements(_maxChainElements);
    _billboardChain->setTexCoordDirection(_texCoordDirection);
    // Passes the stored choice on to the new chain, since the setter can reach a chain only once
    // it exists.
    setUseVertexColours(_useVertexColours);
    _billboardChain->setOtherTexCoordRange(0.0f, 1.0f);
    _billboardChain->setDepthTest(_depthTest);
    _billboardChain->setDepthWrite(_depthWrite);
    // A beam for every particle the chains hold.
    _quota = _billboardChain->getChainCount();
    const float width = _rendererScale.x * system->getDefaultWidth();
    const PUBillboardChain::Element element(Vec3(0, 0, 0), width, 0.0f, Vec4(1, 1, 1, 1), Quaternion());
    _allVisualData.reserve(_quota);
    _visualData.reserve(_quota);
    for (size_t i = 0; i < _quota; ++i) {
        // Every chain is filled to its full length now, so that setVisible and drawParticles need
        // only update elements, never add them.
        for (size_t j = 0; j < _maxChainElements; ++j) _billboardChain->addElement(i, element);
        auto* data = new PUParticle3DBeamVisualData(i, _billboardChain.get());
        _allVisualData.push_back(data);
        _visualData.push_back(data);
    }
}

// Items on loan are released as well as free ones. forgetRenderData gets the pointers first, while
// the items still exist.
void PUBeamRender::releaseVisualData() {
    if (_allVisualData.empty()) return;
    forgetRenderData(_particleSystem.get(), std::vector<void*>(_allVisualData.begin(), _allVisualData.end()));
    for (PUParticle3DBeamVisualData* data : _allVisualData) data->release();
    _allVisualData.clear();
    _visualData.clear();
}

void PUBeamRender::unprepare() {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
    if (!system) return;
    system->removeListener(this);
    if (!_billboardChain) return;
    // The items go before the chain, because each holds a plain pointer to it.
    releaseVisualData();
    _billboardChain.reset();
}

void PUBeamRender::onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) {
    // A particle gets no beam if it is not visual, already has render data, or finds the pool
    // empty.
    if (!particle || particle->renderData || _visualData.empty() || particle->kind != PUParticle3D::VISUAL)
        return;
    PUParticle3DBeamVisualData* data = _visualData.back();
    _visualData.pop_back();
    particle->renderData = data;
    data->setVisible(true, _rendererScale.x * (system ? system->getDefaultWidth() : 0.0f));
}

void PUBeamRender::onParticleExpired(PUParticleSystem3D* /*system*/, PUParticle3D* particle) {
    if (!particle || !particle->renderData) return;
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->renderData);
    data->setVisible(false, 0.0f);
    _visualData.push_back(data);
    // Without this the particle would still point to an item that the pool can lend to another.
    particle->renderData = nullptr;
}

void PUBeamRender::updateParticle(PUParticle3D* particle, float deltaTime, bool /*firstParticle*/) {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
    if (!particle || !particle->renderData || !system) return;
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->renderData);
    data->timeUntilUpdate -= deltaTime;
    // Adding the interval to the timer, not resetting it, keeps the overshoot: with interval 0.1,
    // a timer at 0.02 and a step of 0.05 falls to -0.03, then becomes 0.07.
    if (data->timeUntilUpdate < 0.0f) {
        const Vec3 end = particle->position - system->getDerivedPosition();
        // The inner points cut the beam into one part more than their number: two points lie at
        // 1/3 and 2/3 of the way.
        const float parts = static_cast<float>(_numberOfSegments + 1);
        for (size_t i = 0; i < _numberOfSegments; ++i) {
            const float x = 2.0f * pu_random::randomFraction() - 1.0f;
            const float y = 2.0f * pu_random::randomFraction() - 1.0f;
            const float z = 2.0f * pu_random::randomFraction() - 1.0f;
            Vec3 aside;
            // The cross product with a random vector is perpendicular to the beam, so a point
            // moves sideways and not along it. Normalizing leaves the distance to _deviation and
            // the scale alone.
            Vec3::crossStatic(end, Vec3(x, y, z), &aside);
            aside.normalize();
            data->targetPoints[i] =
                end * (static_cast<float>(i + 1) / parts) + Vec3(_rendererScale.x * _deviation * aside.x,
                                                                 _rendererScale.y * _deviation * aside.y,
                                                                 _rendererScale.z * _deviation * aside.z);
        }
        data->timeUntilUpdate += _updateInterval;
    }
    for (size_t i = 0; i < _numberOfSegments; ++i) {
        if (_jump) {
            data->currentPoints[i] = data->targetPoints[i];
        } else {
            // Covers a share of the gap equal to deltaTime: a gap of 10 with a step of 0.1 closes
            // by 1.
            data->currentPoints[i] += (data->targetPoints[i] - data->currentPoints[i]) * deltaTime;
        }
    }
}

void PUBeamRender::drawParticles(Renderer* renderer, const Mat4& /*transform*/, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system);
    if (!_isVisible || !technique || !_billboardChain || technique->getParticlePool().empty()) return;
    const Vec3 origin = technique->getDerivedPosition();
    for (Particle3D* base : technique->getParticlePool().getActiveParticleList()) {
        auto* p = static_cast<PUParticle3D*>(base);
        if (!p->renderData) continue;
        auto* data = static_cast<PUParticle3DBeamVisualData*>(p->renderData);
        // The spline is shared by all beams, so it is rebuilt for each particle: technique
        // position, inner points, particle position.
        _spline.clear();
        _spline.addPoint(Vec3(0, 0, 0));
        for (size_t i = 0; i < _numberOfSegments; ++i) _spline.addPoint(data->currentPoints[i]);
        _spline.addPoint(p->position - origin);
        for (size_t j = 0; j < _maxChainElements; ++j) {
            // The element is read back first so that the fields not set here keep their values,
            // including the width from emission when the particle has no size of its own.
            PUBillboardChain::Element element = _billboardChain->getElement(data->chainIndex, j);
            element.position =
                _spline.interpolate(static_cast<float>(j) / static_cast<float>(_maxChainElements));
            element.colour = p->color;
            if (p->hasOwnSize) element.width = _rendererScale.x * p->width;
            _billboardChain->updateElement(data->chainIndex, j, element);
        }
    }
    // Elements lie relative to the system's position.
    Mat4 placement;
    Mat4::createTranslation(origin, &placement);
    _billboardChain->render(renderer, placement, system);
}

PURender* PUBeamRender::clone() {
    // The clone starts without a chain or items and needs its own prepare().
    PUBeamRender* render = create(_textureFile);
    if (render) copyAttributesTo(render);
    return render;
}

void PUBeamRender::copyAttributesTo(PURender* render) {
    PURender::copyAttributesTo(render);
    auto* beam = dynamic_cast<PUBeamRender*>(render);
    if (!beam || beam == this) return;
    // Uses the setter so that a chain the target already has follows the change.
    beam->setUseVertexColours(_useVertexColours);
    beam->_maxChainElements = _maxChainElements;
    beam->_updateInterval = _updateInterval;
    beam->_deviation = _deviation;
    beam->_numberOfSegments = _numberOfSegments;
    beam->_jump = _jump;
    beam->_texCoordDirection = _texCoordDirection;
}

}  // namespace bolt
