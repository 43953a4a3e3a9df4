#include "bolt/renderer/textures/OffscreenTarget.h"

#include "bolt/director/Configuration.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GL.h"

namespace bolt {
namespace offscreen_target {

bool fits(uint64_t wide, uint64_t high, const char* who) {
    if (wide == 0 || high == 0) {
        printLog("%s: a %llu x %llu picture cannot be made", who, static_cast<unsigned long long>(wide),
                 static_cast<unsigned long long>(high));
        return false;
    }
    // Before the GPU is probed its limit reads 0: then the GL itself refuses what it cannot hold.
    const Configuration* configuration = Configuration::getInstance();
    const int maxSide = configuration ? configuration->maxTextureSize() : 0;
    if (maxSide > 0 && (wide > uint64_t(maxSide) || high > uint64_t(maxSide))) {
        printLog("%s: %llu x %llu pixels is beyond the GL's largest texture side %d", who,
                 static_cast<unsigned long long>(wide), static_cast<unsigned long long>(high), maxSide);
        return false;
    }
    // Sides past 2^32 would wrap the product; no GL has them.
    if (wide > (uint64_t(1) << 31) || high > (uint64_t(1) << 31) || wide * high * 4 > kMaxBytes) {
        printLog("%s: %llu x %llu pixels is more than the %llu MiB one picture may take", who,
                 static_cast<unsigned long long>(wide), static_cast<unsigned long long>(high),
                 static_cast<unsigned long long>(kMaxBytes >> 20));
        return false;
    }
    return true;
}

void clearToTransparent() {
    // An incomplete frame buffer takes no clear, only an error that a later upload would be blamed for.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLboolean oldMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
    glGetBooleanv(GL_COLOR_WRITEMASK, oldMask);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored) glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    glColorMask(oldMask[0], oldMask[1], oldMask[2], oldMask[3]);
    if (scissored) glEnable(GL_SCISSOR_TEST);
}

}  // namespace offscreen_target
}  // namespace bolt
