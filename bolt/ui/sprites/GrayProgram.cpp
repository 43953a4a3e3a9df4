#include "bolt/ui/sprites/GrayProgram.h"

#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/shaders/Shaders2D.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace bolt {
namespace ui {

namespace {

constexpr char kGrayFragment[] = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = texture2D(BT_Texture0, v_texCoord);
    float gray = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

}  // namespace

GLProgramState* grayProgramState() {
    // Building a program per call would leave a program and its shared state behind in the
    // caches on each switch to the disabled look.
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache->getGLProgram(Scale9Sprite::GRAY_PROGRAM_KEY);
    if (!program) {
        program = GLProgram::createWithByteArrays(shaders::positionTextureColorNoMVPVert, kGrayFragment);
        if (!program) return nullptr;
        cache->addGLProgram(program, Scale9Sprite::GRAY_PROGRAM_KEY);
    }
    return GLProgramState::getOrCreateWithGLProgram(program);
}

}  // namespace ui
}  // namespace bolt
