/*
 * Draws particle systems that share a texture with a single queued command, by keeping their quads
 * in one texture atlas. A child's range is as long as its total particle count, and the ranges
 * follow one another in the order of the child list, which is kept sorted by Z. A range's start is
 * therefore not stored here but summed from the totals of the children before it. Adding,
 * removing, resizing and reordering have to change the list and the atlas in step and then
 * renumber the systems, or a system would work on a neighbour's quads.
 */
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
#include "bolt/scene/nodes/ChildWalk.h"

namespace bolt {

// The new object is autoreleased only once its initialisation succeeded; a failed one is deleted
// directly, which the destructor allows because it accepts a missing atlas.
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
        // A child that meanwhile points at another batch node keeps that link.
        auto* system = dynamic_cast<ParticleSystem*>(child);
        if (system && system->getBatchNode() == this) system->setBatchNode(nullptr);
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

// The new atlas is fully prepared before the old one is released, so a failure returns false with
// the previous atlas and children untouched. The capacity is clamped rather than refused: -5
// becomes 0, and anything above MAX_QUADS becomes MAX_QUADS.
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
    // Initialised again with children: they keep their ranges, in the new atlas.
    if (!_children.empty()) restoreChildRanges();
    _children.reserve(static_cast<size_t>(quads));
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    // Without a director or its texture cache the texture is null, and the outcome is left to
    // initWithTexture.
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

// Makes room for extraQuads behind the quads in use without raising the quad count; callers do
// that themselves with addToQuadCount. With 90 quads in use and a capacity of 100, asking for 10
// returns at once, while asking for 30 grows the atlas to 120 and zeroes quads 90 to 119. False
// means that there is no atlas, that MAX_QUADS would be exceeded or that the atlas could not grow.
bool ParticleBatchNode::reserveQuads(int extraQuads) {
    if (!_textureAtlas) return false;
    const int64_t needed = _textureAtlas->getQuadCount() + extraQuads;
    if (needed <= _textureAtlas->getQuadCapacity()) return true;
    if (needed > TextureAtlas::MAX_QUADS || !_textureAtlas->setCapacity(needed)) return false;
    _textureAtlas->zeroQuads(needed - extraQuads, extraQuads);
    return true;
}

// Shared body of both addChild overloads, which differ just in the label they set. The type,
// texture and room checks come before the child joins the list, so a child refused by them is
// never attached.
template <typename SetLabel>
void ParticleBatchNode::addSystemChild(Node* child, int zOrder, SetLabel setLabel) {
    if (!child) return;
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (!system) {
        printLog("ParticleBatchNode: only quad particle systems can be added");
        return;
    }
    Texture2D* ours = getTexture();
    // Textures are compared by their GL name, so two texture objects with the same name match. The
    // check is passed over when either side has no texture yet.
    if (system->getTexture() && ours && system->getTexture()->getName() != ours->getName()) {
        printLog("ParticleBatchNode: the particle system uses another texture");
        return;
    }
    if (!reserveQuads(system->getTotalParticles())) {
        printLog("ParticleBatchNode: no room for %d more quads", system->getTotalParticles());
        return;
    }
    // The first child decides the blend function for the whole batch, since one command draws all
    // the quads.
    if (_children.empty()) setBlendFunc(system->getBlendFunc());

    // Sorted insertion: the children stay ordered by Z (equal Z in order of arrival) without a
    // later sort, because their atlas ranges follow that order.
    const int pos = findInsertIndexForZ(zOrder);
    // The position was looked up before this call, so the search did not meet the new child. The
    // base class appends the child at the end, and the lines below move it from there to its
    // sorted place.
    if (!Node::insertChild(child, zOrder)) return;
    ChildWalk::listChanging(_children);
    _children.pop_back();
    _children.insert(_children.begin() + pos, child);
    _reorderChildDirty = false;
    setLabel(child);
    completeInsertion(child);

    insertChild(system, static_cast<int>(rangeStart(pos)));
    system->setBatchNode(this);
}

// Returns the position after the last child whose Z is not above z. With Z orders 0, 1, 1, 3 a z
// of 1 gives 3, behind its equals, and a z of 5 gives 4, the end of the list.
int ParticleBatchNode::findInsertIndexForZ(int z) const {
    const int count = static_cast<int>(_children.size());
    for (int i = 0; i < count; ++i) {
        if (_children[static_cast<size_t>(i)]->getLocalZOrder() > z) return i;
    }
    return count;
}

int ParticleBatchNode::positionOf(const Node* child) const {
    const auto found = std::find(_children.begin(), _children.end(), child);
    return found == _children.end() ? -1 : static_cast<int>(found - _children.begin());
}

// Sums the totals of the children before position: with totals 100, 50 and 20, position 2 starts
// at 150, and position 3, the child count, gives the 170 quads of all children. A negative
// position gives 0, so callers must tell "not a child" apart themselves. The casts rely on
// addSystemChild admitting nothing but particle systems, and the 64-bit sum keeps large totals
// from overflowing.
int64_t ParticleBatchNode::rangeStart(int position) const {
    int64_t start = 0;
    for (int i = 0; i < position && static_cast<size_t>(i) < _children.size(); ++i)
        start += static_cast<ParticleSystem*>(_children[static_cast<size_t>(i)])->getTotalParticles();
    return start;
}

void ParticleBatchNode::removeRange(int64_t start, int64_t amount) {
    if (!_textureAtlas) return;
    // Cut to the quads the atlas holds: the ranges are ours, but the atlas can be replaced.
    const int64_t count = _textureAtlas->getQuadCount();
    start = std::min(std::max<int64_t>(start, 0), count);
    // With 100 quads held, a start of 80 and an amount of 50, the amount is cut to 20.
    amount = std::min(std::max<int64_t>(amount, 0), count - start);
    if (amount == 0) return;
    _textureAtlas->removeQuadRange(start, amount);
    // The count is read again because the removal has lowered it: the slots freed behind the
    // remaining quads are cleared, not the ones just closed up.
    _textureAtlas->zeroQuads(_textureAtlas->getQuadCount(), amount);
}

void ParticleBatchNode::restoreChildRanges() {
    const int64_t total = rangeStart(static_cast<int>(_children.size()));
    // The total is capped at one above the limit before it is narrowed to int: a huge sum cannot
    // wrap into a small number, and reserveQuads still refuses it.
    if (!reserveQuads(static_cast<int>(std::min<int64_t>(total, TextureAtlas::MAX_QUADS + 1)))) {
        printLog("ParticleBatchNode: the new atlas cannot hold the children's %lld quads; they are removed",
                 static_cast<long long>(total));
        removeAllChildrenWithCleanup(true);
        return;
    }
    _textureAtlas->addToQuadCount(total);
    _textureAtlas->zeroQuads(0, total);
    updateAllAtlasIndexes();
}

// Opens the atlas range for a system that is already in the child list. Since the list then counts
// the system and the atlas does not, the atlas count plus the system's total must equal the sum
// over all children; a second call for the same system with a nonzero total fails that test.
void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (!system || !_textureAtlas) return;
    // Only the range of a child that the atlas does not hold yet, at the place its order gives
    // it: any other range would break the children's ranges that follow one another.
    const int position = positionOf(system);
    const int64_t total = system->getTotalParticles();
    const int64_t start = rangeStart(position);
    if (position < 0 || index != start ||
        _textureAtlas->getQuadCount() + total != rangeStart(static_cast<int>(_children.size()))) {
        printLog("ParticleBatchNode: insertChild takes a new child's range at its own index only");
        return;
    }
    // A range the atlas cannot take is never inserted: the system would write past the atlas.
    if (!reserveQuads(static_cast<int>(total))) return;
    system->setAtlasIndex(index);
    if (start + total != _textureAtlas->getQuadCount()) _textureAtlas->shiftQuadsFrom(start, start + total);
    _textureAtlas->addToQuadCount(total);
    _textureAtlas->editQuads();
    updateAllAtlasIndexes();
}

// Expects the system to report its new total already, with the atlas still laid out for the old
// one. Example: totals 100, 80 (formerly 50) and 20 with 170 quads in the atlas; the others take
// 120, so 50 are held. Those are removed at 100, leaving 120, and insertChild accepts the new
// range because 120 + 80 is the sum of 200.
void ParticleBatchNode::resizeSystemRange(ParticleSystem* system, int oldTotal) {
    const int position = positionOf(system);
    if (!_textureAtlas || position < 0) return;
    // The range the atlas holds for the system is what the other children leave of it (its new
    // total is already the system's): an old total that says otherwise is refused.
    const int64_t start = rangeStart(position);
    const int64_t others = rangeStart(static_cast<int>(_children.size())) - system->getTotalParticles();
    const int64_t held = _textureAtlas->getQuadCount() - others;
    if (oldTotal != held) {
        printLog("ParticleBatchNode: the atlas holds %lld quads for the system, not %d",
                 static_cast<long long>(held), oldTotal);
        return;
    }
    removeRange(start, held);
    insertChild(system, static_cast<int>(start));
    const int64_t total = system->getTotalParticles();
    // The reopened range can still contain quads of the children that followed, so it is cleared.
    // The bound leaves it alone when the range would reach past the atlas count, as it can after
    // insertChild found no room.
    if (start + total <= _textureAtlas->getQuadCount()) _textureAtlas->zeroQuads(start, total);
}

// Needed after every change to the order or the totals, because a system's index depends on all
// the children before it.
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
    const int position = positionOf(child);
    if (position < 0) return;
    auto* system = static_cast<ParticleSystem*>(child);
    // Where the children's order puts the range, not the system's atlas index (a script's to set).
    removeRange(rangeStart(position), system->getTotalParticles());
    system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || static_cast<size_t>(index) >= _children.size()) return;
    removeChild(_children[static_cast<size_t>(index)], doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    // The links are cut first, because the base class call empties the list and may drop the last
    // reference to a child.
    for (Node* child : _children) static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (_textureAtlas) _textureAtlas->clearQuads();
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
        // The old start must be summed before the list changes and the new one after it. With
        // totals 10, 20 and 30, moving the first child to the end takes its quads from 0 to 50,
        // its start in the finished layout.
        const int64_t oldAtlasIndex = rangeStart(oldIndex);
        child->retain();
        ChildWalk::listChanging(_children);
        _children.erase(_children.begin() + oldIndex);
        _children.insert(_children.begin() + newIndex, child);
        child->release();
        updateAllAtlasIndexes();
        const int64_t newAtlasIndex = rangeStart(newIndex);
        const int64_t total = system->getTotalParticles();
        const int64_t count = _textureAtlas ? _textureAtlas->getQuadCount() : 0;
        if (oldAtlasIndex + total <= count && newAtlasIndex + total <= count)
            _textureAtlas->moveQuadRange(oldAtlasIndex, total, newAtlasIndex);
        system->updateWithNoTime();
    }
    // Through the node, whose call back into here ends at the first check.
    child->setLocalZOrder(zOrder);
}

// Takes an index into the whole atlas, not one within a system. All four corners collapse to one
// point in x and y, so the quad covers no area and draws nothing, while its slot stays in place
// and no other range moves.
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
    // The command is a member because the renderer is handed its address; each draw fills it anew.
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
    // Only the premultiplied default is replaced for a texture with straight alpha. A blend
    // function set to anything else is kept, and a later premultiplied texture does not switch it
    // back.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    // The new atlas is retained before the old one is released, so the member never takes on an
    // atlas this node does not hold.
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
