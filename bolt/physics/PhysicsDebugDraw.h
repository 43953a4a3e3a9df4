#pragma once

#include <memory>

namespace bolt {

class DrawNode;
class PhysicsWorld;
class PhysicsShape;
class PhysicsJoint;
class PhysicsContact;

// Draws what Chipmunk simulates (shapes and joints) into a draw node that it adds to the world's
// scene. Made by the world on the first frame its debug-draw mask is set.
class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);
    virtual ~PhysicsDebugDraw();

    // Clears the node; false when there is nothing to draw into, or when putting the node back
    // into the scene ran a handler that ended the drawing (deleted it: touch it no more).
    virtual bool begin();
    virtual void end();
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact();

    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    DrawNode* _drawNode = nullptr;
    PhysicsWorld& _world;

private:
    // Watched across the call-outs of begin: expired once the drawing is deleted.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace bolt
