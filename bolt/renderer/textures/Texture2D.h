#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "bolt/foundation/Data.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/image/PixelFormat.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/renderer/GL.h"

namespace bolt {

class GLProgram;

// One GL 2D texture: uploads decoded pixels (converting them to a smaller format on the way when
// asked), remembers size, format, sampling mode and premultiplied alpha, and carries the program
// its own immediate-mode draws use. Main thread only: every operation may make GL calls.
class Texture2D : public Ref {
public:
    // The image decoder and the textures share one format enum and one table.
    using PixelFormat = bolt::PixelFormat;
    using PixelFormatInfo = bolt::PixelFormatInfo;
    using PixelFormatInfoMap = bolt::PixelFormatInfoMap;
    // One mipmap level as the image decoder describes it: data and byte length.
    using MipmapInfo = Image::MipmapInfo;

    // Filters and wrap modes as GL enums.
    struct SamplingParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    // Renders UTF-8 text into an RGBA8888 bitmap of width x height pixels. Empty data means the text
    // could not be rendered. The alignment code has the vertical alignment in the high nibble (1 top,
    // 2 bottom, 3 centre) and the horizontal one in the low nibble (1 left, 2 right, 3 centre).
    using TextRenderer = std::function<Data(const char* text, const FontDefinition& definition, int alignment,
                                            int* width, int* height, bool* premultiplied)>;

    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual std::string getDescription() const;

    // ---- creation ----
    bool initWithMipLevels(const MipmapInfo* mipmaps, int mipLevels, PixelFormat pixelFormat, int pixelsWide,
                           int pixelsHigh);
    // Null data leaves the texture's pixels undefined (a render target fills them).
    bool initWithRawData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh, const Size& contentSize);
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    bool initWithString(const char* text, const FontDefinition& definition);
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0.0f, 0.0f), int horizontalAlignment = 1,
                        int verticalAlignment = 0);

    bool replaceRegion(const void* data, int x, int y, int width, int height);
    void releaseGLTexture();

    // ---- fields ----
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiased; }
    Size getContentSizeInPixels() const { return _contentSize; }
    // In points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    // ---- sampling ----
    void setSamplingParams(const SamplingParams& params);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    // ---- formats ----
    // 0 for NONE, AUTO and the formats without a table row.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);
    unsigned int getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }
    // Null for the formats that have no name of their own (AUTO, BGRA8888, the alpha PVRTC kinds...).
    const char* getStringForFormat() const;
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    static const PixelFormatInfoMap& getFormatInfoTable();

    // Converts uncompressed pixels to another format. Either a new malloc'ed buffer (the caller frees
    // it) filled in the wanted format, which is returned; or, for pairs that are not converted, the
    // input itself with the source format.
    static PixelFormat convertToFormat(unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                       PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    // ---- text ----
    // The device's text renderer; initWithString fails while none is installed.
    static void setTextRenderer(TextRenderer renderer);
    static bool hasTextRenderer();

    // ---- immediate drawing, outside the renderer ----
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

private:
    void drawQuad(float x0, float y0, float x1, float y1);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiased = true;
};

}  // namespace bolt
