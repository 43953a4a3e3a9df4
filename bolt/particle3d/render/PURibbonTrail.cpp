/*
 * Makes ribbons that follow moving nodes, one billboard chain per node. trackNode takes a free
 * chain and starts it at the node; update then fades the elements when due, moves the head to the
 * node and adds elements as the node travels. _tracked maps node addresses to chains with a weak
 * reference beside each, and _freeChains holds the unused indices. The addresses are dereferenced
 * later, so entries of dead nodes must be dropped before trails are reset or updated.
 */
#include "bolt/particle3d/render/PURibbonTrail.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace ribbon_trail_detail {

const Vec4 kNoColourChange(0, 0, 0, 0);
const Vec4 kWhite(1, 1, 1, 1);
// Fading runs at most this often, by the delta time of the update that runs it.
constexpr float kFadeInterval = 0.5f;

float clampUnit(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace ribbon_trail_detail

// The base is made with 0 chains so that this class's setChainCount creates them, sizing the
// per-chain colours and widths and filling the free list in the same step.
PURibbonTrail::PURibbonTrail(const std::string& name, const std::string& textureFile, size_t maxElements,
                             size_t numberOfChains, bool useTextureCoords, bool useColours)
    : PUBillboardChain(name, textureFile, maxElements, 0, useTextureCoords, useColours, true) {
    _elementLength = _trailLength / static_cast<float>(_maxElementsPerChain);
    _squaredElementLength = _elementLength * _elementLength;
    setChainCount(numberOfChains);
    setTexCoordDirection(TCD_V);
}

PURibbonTrail::~PURibbonTrail() = default;

// Spreads the length evenly over a chain's elements: 100 over 20 elements gives 5 each, 25
// squared. The square lets updateTrail compare distances without a root. Elements already placed
// do not move.
void PURibbonTrail::setTrailLength(float length) {
    _trailLength = length;
    _elementLength = _trailLength / static_cast<float>(_maxElementsPerChain);
    _squaredElementLength = _elementLength * _elementLength;
}

// Zero is refused because the element length is the trail length divided by this count. Setting
// the same trail length again recomputes that quotient.
void PURibbonTrail::setMaxElements(size_t maxElements) {
    if (maxElements == 0) return;
    const size_t chainsBefore = _chainCount;
    PUBillboardChain::setMaxElements(maxElements);
    // Fewer slots a chain may allow more chains, more slots fewer.
    if (_chainCount != chainsBefore) setChainCount(_chainsRequested);
    setTrailLength(_trailLength);
    resetAllTrails();
}

// The per-chain arrays must match _chainCount, which is read back from the base because it can
// differ from the number asked for. Growing from 0 to 3 leaves the free list as 2, 1, 0, so chain
// 0 is handed out first. On shrinking, indices past the end must leave the free list, or a node
// could be given a chain that is gone.
void PURibbonTrail::setChainCount(size_t numChains) {
    forgetDeadNodes();
    const size_t before = _initialColour.size();
    PUBillboardChain::setChainCount(numChains);
    const size_t count = _chainCount;
    _initialColour.resize(count, ribbon_trail_detail::kWhite);
    _deltaColour.resize(count, ribbon_trail_detail::kNoColourChange);
    _initialWidth.resize(count, 10.0f);
    _deltaWidth.resize(count, 0.0f);
    if (count < before) {
        _freeChains.erase(std::remove_if(_freeChains.begin(), _freeChains.end(),
                                         [count](size_t chain) { return chain >= count; }),
                          _freeChains.end());
        // Nodes whose chains are gone are no longer tracked.
        for (auto it = _tracked.begin(); it != _tracked.end();) {
            it = it->second.chain < count ? std::next(it) : _tracked.erase(it);
        }
    } else {
        // The lowest free index ends up at the back, taken first.
        for (size_t chain = before; chain < count; ++chain) _freeChains.insert(_freeChains.begin(), chain);
    }
    updateFading();
    resetAllTrails();
}

// A chain with a tracked node is not left empty but restarts at the node, since updateTrail
// ignores an empty chain and the ribbon would stop growing.
void PURibbonTrail::clearChain(size_t chainIndex) {
    forgetDeadNodes();
    PUBillboardChain::clearChain(chainIndex);
    for (const auto& entry : _tracked) {
        if (entry.second.chain == chainIndex) resetTrail(chainIndex, entry.first);
    }
}

// The base version is needed here: the caller's entry is still in _tracked, and this class's
// clearChain would restart the trail for it.
void PURibbonTrail::releaseChain(size_t chainIndex) {
    PUBillboardChain::clearChain(chainIndex);
    _freeChains.push_back(chainIndex);
}

// An entry is dead once its weak reference is null. Its chain is released before the erase,
// because the entry holds the chain's index.
void PURibbonTrail::forgetDeadNodes() {
    for (auto it = _tracked.begin(); it != _tracked.end();) {
        if (it->second.node) {
            ++it;
            continue;
        }
        releaseChain(it->second.chain);
        it = _tracked.erase(it);
    }
}

void PURibbonTrail::forgetDeadNodeAt(Node* address) {
    const auto found = _tracked.find(address);
    if (found == _tracked.end() || found->second.node) return;
    releaseChain(found->second.chain);
    _tracked.erase(found);
}

bool PURibbonTrail::trackNode(Node* node) {
    // A node may have been made where a tracked one died.
    forgetDeadNodeAt(node);
    if (!node || _freeChains.empty() || _tracked.count(node)) return false;
    const size_t chain = _freeChains.back();
    _freeChains.pop_back();
    _tracked.emplace(node, TrackedNode{WeakRef<Node>(node), chain});
    resetTrail(chain, node);
    return true;
}

void PURibbonTrail::untrackNode(Node* node) {
    forgetDeadNodeAt(node);
    const auto found = _tracked.find(node);
    if (found == _tracked.end()) return;
    releaseChain(found->second.chain);
    _tracked.erase(found);
}

// A const lookup cannot drop dead entries, so it compares the weak reference: a new node at a dead
// one's address gets SEGMENT_EMPTY, not the old chain.
size_t PURibbonTrail::chainIndexOfNode(Node* node) const {
    const auto found = node ? _tracked.find(node) : _tracked.end();
    if (found == _tracked.end() || found->second.node.get() != node) return SEGMENT_EMPTY;
    return found->second.chain;
}

void PURibbonTrail::setInitialColour(size_t chainIndex, const Vec4& colour) {
    if (chainIndex < _initialColour.size()) _initialColour[chainIndex] = colour;
}

void PURibbonTrail::setInitialColour(size_t chainIndex, float r, float g, float b, float a) {
    setInitialColour(chainIndex, Vec4(r, g, b, a));
}

const Vec4& PURibbonTrail::getInitialColour(size_t chainIndex) const {
    return chainIndex < _initialColour.size() ? _initialColour[chainIndex] : ribbon_trail_detail::kWhite;
}

void PURibbonTrail::setColourChange(size_t chainIndex, const Vec4& valuePerSecond) {
    if (chainIndex >= _deltaColour.size()) return;
    _deltaColour[chainIndex] = valuePerSecond;
    updateFading();
}

void PURibbonTrail::setColourChange(size_t chainIndex, float r, float g, float b, float a) {
    setColourChange(chainIndex, Vec4(r, g, b, a));
}

const Vec4& PURibbonTrail::getColourChange(size_t chainIndex) const {
    return chainIndex < _deltaColour.size() ? _deltaColour[chainIndex] : ribbon_trail_detail::kNoColourChange;
}

void PURibbonTrail::setInitialWidth(size_t chainIndex, float width) {
    if (chainIndex < _initialWidth.size()) _initialWidth[chainIndex] = width;
}

float PURibbonTrail::getInitialWidth(size_t chainIndex) const {
    return chainIndex < _initialWidth.size() ? _initialWidth[chainIndex] : 0.0f;
}

void PURibbonTrail::setWidthChange(size_t chainIndex, float widthDeltaPerSecond) {
    if (chainIndex >= _deltaWidth.size()) return;
    _deltaWidth[chainIndex] = widthDeltaPerSecond;
    updateFading();
}

float PURibbonTrail::getWidthChange(size_t chainIndex) const {
    return chainIndex < _deltaWidth.size() ? _deltaWidth[chainIndex] : 0.0f;
}

// One nonzero change on one chain turns fading on for update, so this has to run after each edit
// of the change arrays.
void PURibbonTrail::updateFading() {
    _fading = false;
    for (size_t i = 0; i < _deltaWidth.size() && !_fading; ++i) {
        _fading = _deltaWidth[i] != 0.0f || _deltaColour[i] != ribbon_trail_detail::kNoColourChange;
    }
}

// Elements 12 to 14 are the matrix's translation. With _relativeToNode set, the result is in that
// node's space instead of the world's.
Vec3 PURibbonTrail::nodePosition(Node* node) const {
    Mat4 world = node->getNodeToWorldTransform();
    if (_relativeToNode) {
        Mat4 relative = _relativeToNode->getWorldToNodeTransform();
        relative.multiply(world);
        world = relative;
    }
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

// Drops the chain's elements and starts over at the node. Two elements are needed because
// updateTrail and fadeStep skip a chain whose head is also its tail.
void PURibbonTrail::resetTrail(size_t chainIndex, Node* node) {
    if (chainIndex >= _chainCount) return;
    ChainRange& segment = _chainSegmentList[chainIndex];
    segment.head = segment.tail = SEGMENT_EMPTY;
    const Element element(nodePosition(node), _initialWidth[chainIndex], 0.0f, _initialColour[chainIndex],
                          node->getRotationQuat());
    // Two coincident elements: the head moves with the node, the other stays.
    addElement(chainIndex, element);
    addElement(chainIndex, element);
}

void PURibbonTrail::resetAllTrails() {
    forgetDeadNodes();
    for (const auto& entry : _tracked) resetTrail(entry.second.chain, entry.first);
}

// The newest element is at head; indices grow towards the oldest at tail, wrapping at max. Take an
// element length of 5, the second element at 0 and the node at 12 on a line: the head is fixed at
// 5 and a new head added at 12. 7 is left, so the next pass fixes that head at 10 and adds another
// at 12. With 2 left the loop ends.
void PURibbonTrail::updateTrail(size_t chainIndex, Node* node) {
    if (chainIndex >= _chainCount) return;
    // A reference, so the loop sees the head and tail as addElement moves them.
    const ChainRange& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) return;
    const Vec3 position = nodePosition(node);
    const size_t max = _maxElementsPerChain;
    Vec3 d;
    // A node that moved many lengths in one update gains at most a whole ring of elements.
    for (size_t added = 0;; ++added) {
        Element& head = _chainElementList[segment.start + segment.head];
        const size_t secondOffset = segment.head + 1 == max ? 0 : segment.head + 1;
        const Element& second = _chainElementList[segment.start + secondOffset];
        d = position - second.position;
        const float squared = d.lengthSquared();
        if (_elementLength > 0.0f && squared >= _squaredElementLength && added < max) {
            head.position = second.position + d * (_elementLength / std::sqrt(squared));
            addElement(chainIndex, Element(position, _initialWidth[chainIndex], 0.0f,
                                           _initialColour[chainIndex], node->getRotationQuat()));
            const Element& previousHead =
                _chainElementList[segment.start + (segment.head + 1 == max ? 0 : segment.head + 1)];
            d = position - previousHead.position;
            if (d.lengthSquared() <= _squaredElementLength) break;
        } else {
            head.position = position;
            break;
        }
    }
    // A full ring: the oldest segment shrinks as much as the newest grew.
    const size_t afterTail = segment.tail + 1 == max ? 0 : segment.tail + 1;
    if (afterTail == segment.head) {
        Element& tail = _chainElementList[segment.start + segment.tail];
        const size_t beforeTail = segment.tail == 0 ? max - 1 : segment.tail - 1;
        const Element& previous = _chainElementList[segment.start + beforeTail];
        const Vec3 v = tail.position - previous.position;
        const float length = v.length();
        // With d 2 long and an element length of 5, the last segment becomes 3 long, so the two
        // end segments together still measure 5. Coincident elements give no direction to shrink
        // along and would divide by zero.
        if (length > 1e-6f) tail.position = previous.position + v * ((_elementLength - d.length()) / length);
    }
}

// Changes are losses per second: a width change of 2 over 0.02 seconds takes off 0.04, and a
// negative change grows. Width is only kept from going below 0, while colours stay within 0 to 1.
void PURibbonTrail::fadeStep(float time) {
    for (size_t c = 0; c < _chainCount; ++c) {
        const ChainRange& segment = _chainSegmentList[c];
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        const Vec4 colourLoss = _deltaColour[c] * time;
        const float widthLoss = _deltaWidth[c] * time;
        // Starts behind the head, so the newest element keeps its values. The chain has at least
        // two elements here, so the walk meets the tail before it could come round to the head.
        for (size_t e = segment.head + 1 == _maxElementsPerChain ? 0 : segment.head + 1;;
             e = e + 1 == _maxElementsPerChain ? 0 : e + 1) {
            Element& element = _chainElementList[segment.start + e];
            element.width = std::max(0.0f, element.width - widthLoss);
            element.colour = Vec4(ribbon_trail_detail::clampUnit(element.colour.x - colourLoss.x),
                                  ribbon_trail_detail::clampUnit(element.colour.y - colourLoss.y),
                                  ribbon_trail_detail::clampUnit(element.colour.z - colourLoss.z),
                                  ribbon_trail_detail::clampUnit(element.colour.w - colourLoss.w));
            if (e == segment.tail) break;
        }
    }
    _vertexContentDirty = true;
}

// The timer is tested before the step is added and must exceed the interval. With steps of 0.25 a
// fade leaves it at 0.25, then come 0.5 and 0.75, so every third update fades. Dead nodes go
// before the loop because updateTrail dereferences the address.
void PURibbonTrail::update(float deltaTime) {
    if (_fading) {
        if (_timeSinceFade > ribbon_trail_detail::kFadeInterval) {
            fadeStep(deltaTime);
            _timeSinceFade = 0.0f;
        }
        _timeSinceFade += deltaTime;
    }
    forgetDeadNodes();
    for (const auto& entry : _tracked) updateTrail(entry.second.chain, entry.first);
}

}  // namespace bolt
