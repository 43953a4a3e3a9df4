/*
 * Forwards the creation, reference counting and per-frame update of an ActionManager through a
 * table of lambdas, then installs that table; create yields null when allocation fails.
 */
#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/scene/actions/ActionManager.h"

namespace bolt {

void ActionManager::installDirectorHooks() {
    ActionManagerHooks hooks;
    hooks.create = []() -> ActionManager* { return new (std::nothrow) ActionManager(); };
    hooks.retain = [](ActionManager* manager) { manager->retain(); };
    hooks.release = [](ActionManager* manager) { manager->release(); };
    hooks.update = [](ActionManager* manager, float delta) { manager->update(delta); };
    installActionManagerHooks(hooks);
}

}  // namespace bolt
