#include "bolt/effects/particles/ParticleBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* batch = new (std::nothrow) ParticleBatchNode();
    if (batch && batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    auto* batch = new (std::nothrow) ParticleBatchNode();
    if (batch && batch->initWithFile(fileImage, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

ParticleBatchNode::~ParticleBatchNode() {
    // A child that outlives us (someone else holds it) must not write into the atlas freed below.
    for (Node* child : _children) {
        auto* system = dynamic_cast<ParticleSystem*>(child);
        if (system && system->getBatchNode() == this) system->setBatchNode(nullptr);
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas) return false;
    const int64_t quads = std::min<int64_t>(std::max(capacity, 0), TextureAtlas::MAX_QUADS);
    if (!atlas->prepareForTexture(texture, quads)) {
        atlas->release();
        return false;
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;
    _children.reserve(static_cast<size_t>(quads));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return initWithTexture(cache ? cache->addImage(fileImage) : nullptr, capacity);
}

// ---- children ----

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    addSystemChild(child, zOrder, [tag](Node* node) { node->setTag(tag); });
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    // The name may live in the child itself; copy it before anything touches the child.
    const std::string childName = name;
    addSystemChild(child, zOrder, [&childName](Node* node) { node->setName(childName); });
}

bool ParticleBatchNode::reserveQuads(int extraQuads) {
    if (!_textureAtlas) return false;
    const int64_t needed = _textureAtlas->getQuadCount() + extraQuads;
    if (needed <= _textureAtlas->getQuadCapacity()) return true;
    if (needed > TextureAtlas::MAX_QUADS || !_textureAtlas->setCapacity(needed)) return false;
    _textureAtlas->zeroQuads(needed - extraQuads, extraQuads);
    return true;
}

template <typename SetLabel>
void ParticleBatchNode::addSystemChild(Node* child, int zOrder, SetLabel setLabel) {
    if (!child) return;
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (!system) {
        printLog("ParticleBatchNode: only quad particle systems can be added");
        return;
    }
    Texture2D* ours = getTexture();
    if (system->getTexture() && ours && system->getTexture()->getName() != ours->getName()) {
        printLog("ParticleBatchNode: the particle system uses another texture");
        return;
    }
    if (!reserveQuads(system->getTotalParticles())) {
        printLog("ParticleBatchNode: no room for %d more quads", system->getTotalParticles());
        return;
    }
    if (_children.empty()) setBlendFunc(system->getBlendFunc());

    // Sorted insertion: the children stay ordered by Z (equal Z in order of arrival) without a
    // later sort, because their atlas ranges follow that order.
    const int pos = findInsertIndexForZ(zOrder);
    if (!Node::insertChild(child, zOrder)) return;
    _children.pop_back();
    _children.insert(_children.begin() + pos, child);
    _reorderChildDirty = false;
    setLabel(child);
    completeInsertion(child);

    int atlasIndex = 0;
    if (pos > 0) {
        auto* before = static_cast<ParticleSystem*>(_children[static_cast<size_t>(pos - 1)]);
        atlasIndex = before->getAtlasIndex() + before->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
}

int ParticleBatchNode::findInsertIndexForZ(int z) const {
    const int count = static_cast<int>(_children.size());
    for (int i = 0; i < count; ++i) {
        if (_children[static_cast<size_t>(i)]->getLocalZOrder() > z) return i;
    }
    return count;
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    const int total = system->getTotalParticles();
    system->setAtlasIndex(index);
    // A range the atlas cannot take is never inserted: the system would write past the atlas.
    if (!reserveQuads(total)) return;
    if (index + total != _textureAtlas->getQuadCount()) _textureAtlas->shiftQuadsFrom(index, index + total);
    _textureAtlas->addToQuadCount(total);
    _textureAtlas->editQuads();
    updateAllAtlasIndexes();
}

void ParticleBatchNode::resizeSystemRange(ParticleSystem* system, int oldTotal) {
    if (!_textureAtlas || std::find(_children.begin(), _children.end(), system) == _children.end()) return;
    const int index = system->getAtlasIndex();
    _textureAtlas->removeQuadRange(index, oldTotal);
    _textureAtlas->zeroQuads(_textureAtlas->getQuadCount(), oldTotal);
    insertChild(system, index);
    _textureAtlas->zeroQuads(index, system->getTotalParticles());
}

void ParticleBatchNode::updateAllAtlasIndexes() {
    int index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) return;
    auto* system = static_cast<ParticleSystem*>(child);
    const int total = system->getTotalParticles();
    _textureAtlas->removeQuadRange(system->getAtlasIndex(), total);
    _textureAtlas->zeroQuads(_textureAtlas->getQuadCount(), total);
    system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || static_cast<size_t>(index) >= _children.size()) return;
    removeChild(_children[static_cast<size_t>(index)], doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    _textureAtlas->clearQuads();
}

void ParticleBatchNode::reorderChild(Node* child, int zOrder) {
    if (!child) return;
    if (zOrder == child->getLocalZOrder()) return;
    auto found = std::find(_children.begin(), _children.end(), child);
    if (found == _children.end()) return;

    const int oldIndex = static_cast<int>(found - _children.begin());
    int newIndex = findInsertIndexForZ(zOrder);
    // The child is taken out before it is put back: an index past it is one too high.
    if (newIndex > oldIndex) --newIndex;

    if (oldIndex != newIndex) {
        auto* system = static_cast<ParticleSystem*>(child);
        child->retain();
        _children.erase(_children.begin() + oldIndex);
        _children.insert(_children.begin() + newIndex, child);
        child->release();
        const int oldAtlasIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        const int newAtlasIndex = system->getAtlasIndex();
        _textureAtlas->moveQuadRange(oldAtlasIndex, system->getTotalParticles(), newAtlasIndex);
        system->updateWithNoTime();
    }
    // Through the node, whose call back into here ends at the first check.
    child->setLocalZOrder(zOrder);
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getQuadCount()) return;
    ColorTexQuad& quad = _textureAtlas->editQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
}

// ---- drawing ----

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !passesCameraMask()) return;
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    if (director()) {
        director()->pushMatrix(Director::MatrixStackType::MODELVIEW);
        director()->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    // The children's quads are in the atlas; the children themselves are not visited.
    draw(renderer, _modelViewTransform, flags);
    if (director()) director()->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_textureAtlas || _textureAtlas->getQuadCount() == 0) return;
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, keepModelView(transform),
                       flags);
    renderer->queueCommand(&_batchCommand);
}

// ---- texture ----

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    if (atlas) atlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;
}

std::string ParticleBatchNode::getDescription() const {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "<ParticleBatchNode | Tag = %d>", _tag);
    return buffer;
}

}  // namespace bolt
