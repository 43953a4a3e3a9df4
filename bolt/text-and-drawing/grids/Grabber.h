#pragma once

#include "bolt/foundation/Ref.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class Texture2D;

// A frame buffer that sends drawing into a texture and back: a grid captures its node's picture
// through it. The frame buffer is made by the constructor (0 when GL could not make one) and
// deleted by the destructor. Main thread only, with the GL context current.
class Grabber : public Ref {
public:
    Grabber();
    ~Grabber() override;

    // Makes the texture the frame buffer's colour attachment; the bound frame buffer stays bound.
    // False (with a warning) when the frame buffer is not complete with it.
    bool attachTexture(Texture2D* texture);
    // Binds the frame buffer and clears it (colour to transparent black, and depth), remembering
    // the bound frame buffer and the clear colour for endCapture.
    void beginCapture();
    void endCapture();

    GLuint getFrameBuffer() const { return _frameBuffer; }

private:
    GLuint _frameBuffer = 0;
    GLint _previousFrameBuffer = 0;
    GLfloat _previousClearColor[4] = {0, 0, 0, 0};
};

}  // namespace bolt
