/*
 * Gives group commands a render-queue id, or -1 when none can be had. Commands take ids through
 * the renderer's shared manager, which prefers returned ids to new queues. Each command retains
 * the manager, so an id can still be returned after the renderer is gone.
 */
#include "bolt/renderer/commands/GroupCommand.h"

#include "bolt/director/Director.h"
#include "bolt/renderer/Renderer.h"

namespace bolt {
namespace group_command_detail {

Renderer* directorRenderer() {
    Director* director = Director::getInstance();
    return director ? director->getRenderer() : nullptr;
}

}  // namespace group_command_detail

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _inUse.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int32_t GroupCommandManager::acquireQueueId() {
    if (!_freeIds.empty()) {
        const int32_t id = _freeIds.back();
        _freeIds.pop_back();
        _inUse[id] = true;
        return id;
    }
    if (!_renderer) return -1;
    const int32_t id = _renderer->newRenderQueue();
    _inUse[id] = true;
    return id;
}

void GroupCommandManager::releaseQueueId(int32_t queueId) {
    if (queueId < 0) return;
    _inUse[queueId] = false;
    _freeIds.push_back(queueId);
}

GroupCommand::GroupCommand() : GroupCommand(group_command_detail::directorRenderer()) {}

GroupCommand::GroupCommand(Renderer* renderer) {
    _type = Type::GROUP_COMMAND;
    _manager = renderer ? renderer->getGroupCommandManager() : nullptr;
    if (_manager) _manager->retain();
    acquire();
}

GroupCommand::~GroupCommand() {
    if (_manager) {
        // The id goes back before the reference, because dropping the last reference destroys the
        // manager.
        _manager->releaseQueueId(_renderQueueId);
        _manager->release();
    }
}

void GroupCommand::init(float globalZOrder) {
    _globalOrder = globalZOrder;
    // The free list is last in, first out, so the acquire below gets the id just released: with 3
    // held, 3 is pushed and popped again.
    if (_manager) _manager->releaseQueueId(_renderQueueId);
    _renderQueueId = -1;
    acquire();
}

void GroupCommand::acquire() {
    _renderQueueId = _manager ? _manager->acquireQueueId() : -1;
}

}  // namespace bolt
