#pragma once

// Gives a scene's game object something to draw: the component holds one render node (a sprite, a
// tile map, a particle system, an armature, a UI widget tree, or any node it is given) and makes it
// a child of its owner from the moment it is added to the owner until it is removed.

#include <string>

#include "bolt/scene/nodes/Component.h"

namespace bolt {
class Node;
}

namespace studio {

struct ComponentFileData;
struct ComponentSource;

class ComRender : public bolt::Component {
public:
    // No node, named "BTComRender".
    static ComRender* create();
    // Holding `node` (may be null), named `name`.
    static ComRender* create(bolt::Node* node, const std::string& name);
    static bolt::Ref* createInstance();

    ~ComRender() override;

    bool init() override;
    // Added to an owner: the render node becomes the owner's child. No script event.
    void onEnter() override;
    // Removed from its owner: the render node leaves it, cleaned up.
    void onExit() override;
    bool holdsNodes() const override { return true; }
    // Scene data: `data` is a ComponentSource.
    bool readComponentData(void* data) override;
    // True when the entry made a render node, which the component then holds.
    bool serialize(const ComponentSource* source);

    bolt::Node* getNode() const { return _render; }
    // Releases the node held, then holds (and retains) `node`.
    void setNode(bolt::Node* node);

protected:
    ComRender() = default;

private:
    bolt::Node* createSprite(const ComponentFileData& entry, const std::string& plistPath) const;
    bolt::Node* createFromFile(const ComponentFileData& entry, const std::string& path,
                               const ComponentSource& source) const;
    bolt::Node* createArmature(const std::string& path, bool json, bool binary,
                               const ComponentSource& source) const;

    bolt::Node* _render = nullptr;
};

}  // namespace studio
