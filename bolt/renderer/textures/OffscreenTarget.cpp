#include "bolt/renderer/textures/OffscreenTarget.h"

#include <atomic>
#include <new>

#include "bolt/director/Configuration.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {
namespace offscreen_target {

namespace {

std::atomic<uint64_t> taken{0};

// A picture's texture: gives its bytes back when it goes, whoever held it last (a sprite, a
// transition, a script), so the budget counts every picture that is still in the GL.
class PictureTexture final : public Texture2D {
public:
    explicit PictureTexture(uint64_t bytes) : _bytes(bytes) {}
    ~PictureTexture() override { giveBack(_bytes); }

private:
    uint64_t _bytes;
};

}  // namespace

bool fits(uint64_t wide, uint64_t high, const char* who) {
    if (wide == 0 || high == 0) {
        BOLT_LOG_WARN("%s: a %llu x %llu picture cannot be made", who, static_cast<unsigned long long>(wide),
                      static_cast<unsigned long long>(high));
        return false;
    }
    // Before the GPU is probed its limit reads 0: then the GL itself refuses what it cannot hold.
    const Configuration* configuration = Configuration::getInstance();
    const int maxSide = configuration ? configuration->maxTextureSize() : 0;
    if (maxSide > 0 && (wide > uint64_t(maxSide) || high > uint64_t(maxSide))) {
        BOLT_LOG_WARN("%s: %llu x %llu pixels is beyond the GL's largest texture side %d", who,
                      static_cast<unsigned long long>(wide), static_cast<unsigned long long>(high), maxSide);
        return false;
    }
    // Sides past 2^32 would wrap the product; no GL has them.
    if (wide > (uint64_t(1) << 31) || high > (uint64_t(1) << 31) || wide * high * 4 > kMaxBytes) {
        BOLT_LOG_WARN("%s: %llu x %llu pixels is more than the %llu MiB one picture may take", who,
                      static_cast<unsigned long long>(wide), static_cast<unsigned long long>(high),
                      static_cast<unsigned long long>(kMaxBytes >> 20));
        return false;
    }
    return true;
}

bool take(uint64_t bytes, const char* who) {
    uint64_t now = taken.load();
    do {
        if (bytes > kMaxTotalBytes || now > kMaxTotalBytes - bytes) {
            BOLT_LOG_WARN(
                "%s: the pictures alive take %llu MiB; %llu MiB more would pass the %llu MiB they may take",
                who, static_cast<unsigned long long>(now >> 20),
                static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20),
                static_cast<unsigned long long>(kMaxTotalBytes >> 20));
            return false;
        }
    } while (!taken.compare_exchange_weak(now, now + bytes));
    return true;
}

void giveBack(uint64_t bytes) {
    taken.fetch_sub(bytes);
}

uint64_t bytesTaken() {
    return taken.load();
}

Texture2D* makeTexture(uint64_t wide, uint64_t high, PixelFormat format, const Size& contentSize,
                       const char* who) {
    if (!fits(wide, high, who)) return nullptr;
    const uint64_t bytes = wide * high * 4;
    if (!take(bytes, who)) return nullptr;
    PictureTexture* texture = new (std::nothrow) PictureTexture(bytes);
    if (!texture) {
        giveBack(bytes);
        printLog("%s: no memory for a %llu x %llu texture", who, static_cast<unsigned long long>(wide),
                 static_cast<unsigned long long>(high));
        return nullptr;
    }
    if (!texture->initWithRawData(nullptr, 0, format, static_cast<int>(wide), static_cast<int>(high),
                                  contentSize)) {
        texture->release();  // gives the bytes back
        printLog("%s: could not make the %llu x %llu texture", who, static_cast<unsigned long long>(wide),
                 static_cast<unsigned long long>(high));
        return nullptr;
    }
    return texture;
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
