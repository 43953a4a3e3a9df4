#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

class GLProgram;
class GLProgramState;

namespace extension {

class FilteredSprite;

// A shader that recolours or resamples a sprite's texture while the sprite is drawn. A filter never
// draws by itself: a filtered sprite asks it to set itself up (initSprite) and then draws its own
// quad with the filter's program state. Filters of one kind share their program through the
// program cache (under "btFilterShader_" and the kind's name) and therefore one program state, so
// the values written last are the ones a frame draws with. Main thread only.
class Filter : public Ref {
public:
    ~Filter() override;

    // Prepares the filter for drawing that sprite: builds the program when it is still missing,
    // then writes the uniforms.
    virtual void initSprite(FilteredSprite* sprite);
    // Does nothing: the sprite draws.
    virtual void draw();

    // Builds the program and its shared state once: from the cache when the key already holds a
    // program, else through createProgram (added to the cache under the key). A program that fails
    // to build leaves the state null, and the next call tries again.
    void ensureProgram();
    // Null before ensureProgram (and when the program failed to build).
    GLProgramState* getGLProgramState() const { return _programState; }
    // The state's program; null without a state.
    GLProgram* getProgram() const;

protected:
    Filter();

    virtual GLProgram* createProgram();
    virtual void bindAttributes(GLProgram* program);
    // Writes the parameters into the program state; filters write through their own state.
    virtual void applyUniforms(GLProgram* program);

    // Binds the standard position and texture-coordinate names, and the colour name when asked.
    static void bindStandardAttributes(GLProgram* program, bool withColor);

    // The key under which the program is shared; null keeps it out of the cache.
    const char* _programKey = nullptr;
    GLProgramState* _programState = nullptr;
};

// A filter with one float parameter, stored by setParameter (subclasses clamp or convert it first).
class SingleFloatParamFilter : public Filter {
public:
    // Stores the value and builds the program.
    virtual void setParameter(float param);
    float getParameter() const { return _param; }

protected:
    SingleFloatParamFilter() = default;

    float _param = 0.0f;
};

}  // namespace extension
}  // namespace bolt
