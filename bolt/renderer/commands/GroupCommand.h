#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/renderer/commands/RenderCommand.h"

namespace bolt {

class Renderer;

// Hands out render-queue ids for group commands, reusing the last released id first. Owned by the
// renderer; queues are never deleted, so the number of queues is the most groups alive at once.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // -1 when the renderer is gone and no released id is left.
    int32_t acquireQueueId();
    void releaseQueueId(int32_t queueId);

    // The renderer's destructor detaches itself, so commands that outlive it fail softly.
    void detachRenderer() { _renderer = nullptr; }

private:
    Renderer* _renderer;
    std::unordered_map<int32_t, bool> _inUse;
    std::vector<int32_t> _freeIds;
};

// Draws a whole render queue at its own position in the parent's order. A node that groups its
// subtree inits and queues the command, pushes its queue id on the renderer, lets the children
// queue their commands, then pops the id.
class GroupCommand : public RenderCommand {
public:
    // Takes an id from the director's renderer.
    GroupCommand();
    // Takes an id from the given renderer (null: none).
    explicit GroupCommand(Renderer* renderer);
    ~GroupCommand();
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    using RenderCommand::init;
    // Stores the order, releases the queue id and acquires one again (normally the same id).
    void init(float globalZOrder);

    // -1 when no renderer could give one; the renderer ignores such a command.
    int32_t getRenderQueueId() const { return _renderQueueId; }

private:
    void acquire();

    GroupCommandManager* _manager = nullptr;  // retained
    int32_t _renderQueueId = -1;
};

}  // namespace bolt
