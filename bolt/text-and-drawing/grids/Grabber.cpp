/*
 * Redirects drawing into a texture through one frame buffer that lives as long as the object. A
 * texture is attached first, then each beginCapture is paired with an endCapture, which puts back
 * the binding and clear colour kept in the members. There is a single slot for that state, so
 * captures on one object cannot nest.
 */
#include "bolt/text-and-drawing/grids/Grabber.h"

#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

Grabber::Grabber() {
    glGenFramebuffers(1, &_frameBuffer);
}

Grabber::~Grabber() {
    if (_frameBuffer) glDeleteFramebuffers(1, &_frameBuffer);
}

bool Grabber::attachTexture(Texture2D* texture) {
    if (!_frameBuffer || !texture) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    // GL checks whichever frame buffer is bound, so the status is read before the earlier binding
    // goes back.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        BOLT_LOG_WARN("Grabber: the frame buffer is not complete with this texture (status 0x%x)",
                      static_cast<unsigned>(status));
        return false;
    }
    return true;
}

void Grabber::beginCapture() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _previousClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::endCapture() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFrameBuffer));
    glClearColor(_previousClearColor[0], _previousClearColor[1], _previousClearColor[2],
                 _previousClearColor[3]);
}

}  // namespace bolt
