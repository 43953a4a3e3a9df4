#pragma once

#include <cstdint>

#include "bolt/foundation/RefPtr.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"

namespace bolt {

class Renderer;

// Draws its children only where a stencil node covers (or, inverted, only where it does not).
// The stencil (a draw node, a sprite or any node tree) is drawn into one bit of the stencil
// buffer, never into the colour buffer; each clip drawn inside another takes the next bit
// (StencilBits), and children are tested against their own bit and every enclosing one. All GL
// state changes happen at draw time, in custom commands around the node's own render queue.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ~ClippingNode() override;

    bool init() override;
    // Null allowed; the alpha threshold goes back to 1 and the node to not inverted.
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil.get(); }
    // Retains the new stencil; it is not entered or exited here. The node itself, one of its
    // ancestors, or a node that contains it through other links that draw it (HoldLinks) is refused
    // with a warning: drawing it as the stencil would draw the node again inside.
    void setStencil(Node* stencil);

    // Below 1, stencil pixels whose alpha is not above the threshold leave no mark, so a sprite
    // with transparent parts clips by its shape.
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }

    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    virtual bool hasContent() const { return !_children.empty(); }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingNode() = default;

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();
    void drawFullScreenQuad();
    bool canUseAsStencil(Node* stencil, const char* caller) const;
    template <typename Step>
    void reachStencil(Step&& step);

    RefPtr<Node> _stencil;
    // Set while the stencil is being entered, exited, drawn or given the camera mask from here: a
    // stencil tree that holds this node again (a later reparenting, two clipping nodes each
    // other's stencils) reaches it once more and stops there instead of recursing for ever.
    bool _reachingStencil = false;
    float _alphaThreshold = 0.0f;
    bool _inverted = false;

    SavedStencilState _savedStencil;
    GLboolean _savedDepthWriteMask = GL_TRUE;

    // Taken by the before-visit command, given back by the after-visit one.
    int _layer = -1;
    GLuint _layerMask = 0;
    // False when the layer has no bit of its own (nested deeper than the stencil buffer): the
    // stencil then draws nothing and the children are clipped by the enclosing clips only.
    bool _layerUsable = false;
    GLboolean _savedColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCommand;
    CustomCommand _afterDrawStencilCommand;
    CustomCommand _afterVisitCommand;
};

}  // namespace bolt
