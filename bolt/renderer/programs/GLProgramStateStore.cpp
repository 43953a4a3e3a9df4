#include "bolt/renderer/programs/GLProgramStateStore.h"

#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {
namespace glprogramstatestore_detail {

GLProgramStateStore* sharedStore = nullptr;

}  // namespace glprogramstatestore_detail

GLProgramStateStore* GLProgramStateStore::getInstance() {
    using glprogramstatestore_detail::sharedStore;
    if (!sharedStore) {
        sharedStore = new (std::nothrow) GLProgramStateStore();
        // The director's reset drops the shared states right after the program cache.
        registerDirectorResetStep(DirectorResetSlot::ProgramStateStore,
                                  &GLProgramStateStore::destroyInstance);
    }
    return sharedStore;
}

void GLProgramStateStore::destroyInstance() {
    GLProgramStateStore* store = glprogramstatestore_detail::sharedStore;
    glprogramstatestore_detail::sharedStore = nullptr;
    delete store;
}

GLProgramStateStore::GLProgramStateStore() {
    _glProgramStates.max_load_factor(1.0f);
}

GLProgramStateStore::~GLProgramStateStore() {
    // Releasing a state may release its program; nothing there reaches back into this map.
    for (auto& entry : _glProgramStates) entry.second->release();
    _glProgramStates.clear();
}

GLProgramState* GLProgramStateStore::getGLProgramState(GLProgram* program) {
    if (!program) return nullptr;
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end()) return it->second;

    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (!state) return nullptr;
    state->init(program);
    // The map takes the construction reference.
    _glProgramStates[program] = state;
    return state;
}

}  // namespace bolt
