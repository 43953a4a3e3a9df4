#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "bolt/foundation/WeakRef.h"
#include "bolt/particle3d/render/PUBillboardChain.h"

namespace bolt {

class Node;

// A billboard chain that follows scene nodes, one chain a node: whenever a node has moved one
// element length from its last point, its chain gains an element there, and the oldest segment
// shrinks as much as the newest grew, so each ribbon keeps its length. Chains may fade: their
// elements lose width and colour over time, the newest excepted.
class PURibbonTrail : public PUBillboardChain {
public:
    PURibbonTrail(const std::string& name, const std::string& textureFile = "", size_t maxElements = 20,
                  size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true);
    ~PURibbonTrail() override;

    void setMaxElements(size_t maxElements) override;
    void setChainCount(size_t numChains) override;
    void clearChain(size_t chainIndex) override;

    // Gives the node a free chain, starting at its present place; false when no chain is free.
    virtual bool trackNode(Node* node);
    virtual void untrackNode(Node* node);
    // The chain of a tracked node; SEGMENT_EMPTY for a node not tracked (or no longer alive).
    virtual size_t chainIndexOfNode(Node* node) const;

    virtual void setTrailLength(float length);
    float getTrailLength() const { return _trailLength; }
    float getElementLength() const { return _elementLength; }
    virtual void setInitialColour(size_t chainIndex, const Vec4& colour);
    virtual void setInitialColour(size_t chainIndex, float r, float g, float b, float a = 1.0f);
    virtual const Vec4& getInitialColour(size_t chainIndex) const;
    virtual void setColourChange(size_t chainIndex, const Vec4& valuePerSecond);
    virtual void setColourChange(size_t chainIndex, float r, float g, float b, float a);
    virtual const Vec4& getColourChange(size_t chainIndex) const;
    virtual void setInitialWidth(size_t chainIndex, float width);
    virtual float getInitialWidth(size_t chainIndex) const;
    virtual void setWidthChange(size_t chainIndex, float widthDeltaPerSecond);
    virtual float getWidthChange(size_t chainIndex) const;
    bool isFading() const { return _fading; }

    // Element positions are taken in this node's space when it is set; not retained.
    void setRelativeToNode(Node* node) { _relativeToNode = node; }

    // Fades the chains (at most once every half second of update time) and moves every tracked
    // node's chain on; once a frame, over every tracked node.
    void update(float deltaTime);

protected:
    Vec3 nodePosition(Node* node) const;
    void resetTrail(size_t chainIndex, Node* node);
    void resetAllTrails();
    void updateTrail(size_t chainIndex, Node* node);
    void fadeStep(float time);
    void updateFading();
    // Frees the chains of the nodes that died since they were tracked: all of them, or the one
    // tracked at that address.
    void forgetDeadNodes();
    void forgetDeadNodeAt(Node* address);
    void releaseChain(size_t chainIndex);

    struct TrackedNode {
        WeakRef<Node> node;
        size_t chain;
    };
    // By address, which a node that died may leave to a new one: an entry is the node's only while
    // its link still reads it.
    std::map<Node*, TrackedNode> _tracked;
    std::vector<size_t> _freeChains;  // taken from the back
    float _trailLength = 100.0f;
    float _elementLength;
    float _squaredElementLength;
    std::vector<Vec4> _initialColour;
    std::vector<Vec4> _deltaColour;
    std::vector<float> _initialWidth;
    std::vector<float> _deltaWidth;
    Node* _relativeToNode = nullptr;
    bool _fading = false;
    // Update time since the last fade.
    float _timeSinceFade = 0.0f;
};

}  // namespace bolt
