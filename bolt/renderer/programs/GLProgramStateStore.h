#pragma once

#include <unordered_map>

#include "bolt/foundation/Ref.h"

namespace bolt {

class GLProgram;
class GLProgramState;

// One shared program state per program: every node that takes a program by key or by pointer
// draws with the same uniform values for it. The store holds one reference of each state, and
// each state retains its program, so a key never outlives its program. Main thread only.
class GLProgramStateStore {
public:
    static GLProgramStateStore* getInstance();
    // Releases every stored state; the next getInstance starts an empty store.
    static void destroyInstance();

    // The program's shared state, made on first request. Not autoreleased: the store keeps the
    // only reference until a holder retains it. Null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateStore();
    ~GLProgramStateStore();
    GLProgramStateStore(const GLProgramStateStore&) = delete;
    GLProgramStateStore& operator=(const GLProgramStateStore&) = delete;

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace bolt
