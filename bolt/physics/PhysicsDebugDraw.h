#pragma once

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

    // Clears the node; false when there is nothing to draw into.
    virtual bool begin();
    virtual void end();
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact();

    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    DrawNode* _drawNode = nullptr;
    PhysicsWorld& _world;
};

}  // namespace bolt
