/*
 * Holds the steps common to the filters: get a program from the cache or from the subclass's
 * createProgram, keep its state, and write uniforms through that state. initSprite runs them in
 * that order, since applyUniforms has nothing to write to before the state exists. The base
 * versions of the hooks do nothing, so a subclass overrides what it needs.
 */
#include "bolt/extra_libs/src/extensions/filters/Filter.h"

#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {
namespace extension {

Filter::Filter() = default;

Filter::~Filter() {
    if (_programState) _programState->release();
}

void Filter::initSprite(FilteredSprite* /*sprite*/) {
    // A filter made without parameters has not built its program yet; writing uniforms needs it.
    ensureProgram();
    applyUniforms(nullptr);
}

void Filter::draw() {}

void Filter::ensureProgram() {
    if (_programState) return;
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = nullptr;
    if (_programKey && cache) program = cache->getGLProgram(_programKey);
    if (!program) {
        program = createProgram();
        // Returning before the cache is touched keeps a failed build out of it, so the next call
        // can try again.
        if (!program) return;
        if (_programKey && cache) cache->addGLProgram(program, _programKey);
    }
    _programState = GLProgramState::getOrCreateWithGLProgram(program);
    // This hold is given back in the destructor.
    if (_programState) _programState->retain();
}

GLProgram* Filter::getProgram() const {
    return _programState ? _programState->getGLProgram() : nullptr;
}

GLProgram* Filter::createProgram() {
    return nullptr;
}

void Filter::bindAttributes(GLProgram* /*program*/) {}

void Filter::applyUniforms(GLProgram* /*program*/) {}

void Filter::bindStandardAttributes(GLProgram* program, bool withColor) {
    if (!program) return;
    program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION);
    if (withColor)
        program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR);
    program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

void SingleFloatParamFilter::setParameter(float param) {
    _param = param;
    ensureProgram();
}

}  // namespace extension
}  // namespace bolt
