#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/PixelFormat.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class Sprite;
class Texture2D;

// A node that owns an off-screen frame buffer with a colour texture (and, when asked for, a depth
// or depth-stencil render buffer). What is visited between begin and end draws into the texture;
// the node shows the texture through a sprite of its own and can read it back or save it.
// Drawing happens when the renderer runs its queue, so begin, the clears, end and saves are render
// commands queued in order. Main thread only.
class RenderTexture : public Node {
public:
    // Hears, after a save ran, the node, the full path and whether the file was written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    static RenderTexture* create(int width, int height);
    static RenderTexture* create(int width, int height, PixelFormat format);
    static RenderTexture* create(int width, int height, PixelFormat format, GLuint depthStencilFormat);

    ~RenderTexture() override;

    bool initWithWidthAndHeight(int width, int height, PixelFormat format);
    bool initWithWidthAndHeight(int width, int height, PixelFormat format, GLuint depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    // Clears the depth buffer of the texture (begin, clear, end).
    virtual void clearDepth(float depthValue);
    // Clears the stencil of whatever frame buffer is bound now, at once.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    void clear(float r, float g, float b, float a);

    // Saves the texture, once the frame drawn so far has run, to the file name under the writable
    // folder: PNG when the lower-cased name contains ".png" (with alpha when isRGBA), else JPEG.
    // The format form writes the format asked for (PNG or JPG) whatever the name says. False (and
    // no callback) when the save cannot be queued: an empty or absolute name, a ".." segment, a
    // folder that does not exist, an unsupported format or no renderer. Whether the file was
    // written reaches the callback.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    // The texture's pixels (top row first when flipped); a new image the caller releases. Null
    // without a texture; an image without pixels when memory runs out.
    Image* newImage(bool flipImage = true);

    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }

    Sprite* getSprite() const { return _sprite; }
    // Retained and drawn by the render texture. A sprite that contains it (an ancestor, or through
    // other links that draw) is refused with a warning.
    void setSprite(Sprite* sprite);
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield flags) { _clearFlags = flags; }

    // For tools and tests.
    const Rect& getFullRect() const { return _fullRect; }
    const Rect& getFullViewport() const { return _fullViewport; }
    const Rect& getTextureRect() const { return _rtTextureRect; }
    GLuint getFrameBuffer() const { return _FBO; }
    GLuint getDepthRenderBuffer() const { return _depthRenderBuffer; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    RenderTexture();

private:
    struct PendingSave {
        std::string fullPath;
        Image::Format format;
        bool isRGBA;
        SaveCallback callback;
    };

    void queueOwnCommand(Renderer* renderer, RenderCommand* command);
    void applyTextureProjection();
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile();
    void attachTextureCopyAndClear();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullViewport;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    // Owned: the sprite that shows it can be given another texture by a script.
    RefPtr<Texture2D> _texture;
    Texture2D* _textureCopy = nullptr;
    PixelFormat _pixelFormat = PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    float _clearDepth = 0;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    // One entry per queued save, answered in order by the save command's runs.
    std::deque<PendingSave> _pendingSaves;
    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

}  // namespace bolt
