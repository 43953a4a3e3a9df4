/*
 * Creates and manages the GL texture behind a Texture2D. The image and raw-data initialisers end
 * in initWithMipLevels, which checks the input, replaces the GL texture, uploads the levels and
 * only then records size, format and flags. initWithImage chooses the format and converts the
 * pixels before that step, and sets the premultiplied flag after it, because the upload resets
 * that flag. The antialiasing setters and generateMipmap maintain _antialiased and _hasMipmaps,
 * from which filters are chosen. A _name of zero means there is no GL texture.
 */
#include "bolt/renderer/textures/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bolt/director/Configuration.h"
#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"

namespace bolt {

namespace texture2d_detail {

// Shared by all textures and used when initWithImage is called without a format; AUTO keeps the
// image's own format.
PixelFormat defaultAlphaPixelFormat = PixelFormat::AUTO;

// Rows are uploaded tightly packed, so the alignment is the largest that divides a row.
GLint unpackAlignmentForRow(unsigned int bytesPerRow) {
    // A row of three RGB888 pixels is 9 bytes and gets 1; with GL's default of 4 each row would be
    // taken as 12 bytes and the picture would skew.
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

// One family is enough to pass; a compressed format of another family, which this GPU does not
// take, is caught by the GL error check in the upload loop.
bool anyCompressedFamilySupported() {
    Configuration* conf = Configuration::getInstance();
    return conf->hasPVRTC() || conf->hasETC1() || conf->hasS3TC() || conf->hasATITC();
}

}  // namespace texture2d_detail

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = nullptr;
    if (_name) glstate::deleteTextureCached(_name);
    _name = 0;
}

std::string Texture2D::getDescription() const {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  static_cast<unsigned>(_name), static_cast<long>(_pixelsWide),
                  static_cast<long>(_pixelsHigh), static_cast<double>(_maxS), static_cast<double>(_maxT));
    return buffer;
}

// The checks all come before the old texture is deleted, so input refused by them leaves the
// texture as it was.
bool Texture2D::initWithMipLevels(const MipmapInfo* mipmaps, int mipLevels, PixelFormat pixelFormat,
                                  int pixelsWide, int pixelsHigh) {
    if (mipLevels < 1 || !mipmaps) {
        printLog("Texture2D: no mipmap levels to upload");
        return false;
    }
    if (pixelsWide < 1 || pixelsHigh < 1) {
        printLog("Texture2D: cannot upload a %d x %d texture", pixelsWide, pixelsHigh);
        return false;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(pixelFormat);
    if (!info) {
        printLog("Texture2D: pixel format %d cannot be uploaded", static_cast<int>(pixelFormat));
        return false;
    }
    if (info->compressed && !texture2d_detail::anyCompressedFamilySupported()) {
        printLog("Texture2D: this GPU takes no compressed textures");
        return false;
    }
    // GL reads w x h x bpp bytes of every level whatever length we claim, so a level shorter than
    // that would be read past its end.
    if (!info->compressed) {
        // Follows the sizes GL expects of a mipmap chain, each side halved but not below 1: 8 x 2,
        // 4 x 1, 2 x 1, 1 x 1.
        int w = pixelsWide;
        int h = pixelsHigh;
        for (int i = 0; i < mipLevels; ++i) {
            // bpp counts bits, hence the division by 8: 5 x 3 pixels of 16 bits need 30 bytes.
            // Widening first keeps the product from overflowing an int.
            const uint64_t need = uint64_t(w) * uint64_t(h) * uint64_t(info->bpp) / 8;
            // A null address passes whatever its length, since GL then only allocates the level.
            if (mipmaps[i].address && (mipmaps[i].len < 0 || uint64_t(mipmaps[i].len) < need)) {
                printLog("Texture2D: level %d holds %d bytes, %llu needed", i, mipmaps[i].len,
                         static_cast<unsigned long long>(need));
                return false;
            }
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }

    // One alignment has to hold for all levels of a chain, whose row lengths differ, so only a
    // single level gets a computed one; 1 suits any tightly packed row.
    if (mipLevels == 1 && !info->compressed) {
        const unsigned int bytesPerRow = unsigned(pixelsWide) * unsigned(info->bpp) / 8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, texture2d_detail::unpackAlignmentForRow(bytesPerRow));
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    if (_name != 0) {
        glstate::deleteTextureCached(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    glstate::bindTexture(_name);

    const bool several = mipLevels > 1;
    // A mipmapped filter needs the full chain of levels; with just one level GL would treat a
    // texture larger than 1 x 1 as incomplete.
    GLint minFilter;
    if (several) {
        minFilter = _antialiased ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        minFilter = _antialiased ? GL_LINEAR : GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiased ? GL_LINEAR : GL_NEAREST);
    // GLES2 requires clamping for textures whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // An error left by earlier code must not be blamed on this upload.
    gl::checkErrors("before texture upload", __FILE__, __LINE__);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipLevels; ++i) {
        const unsigned char* data = mipmaps[i].address;
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, mipmaps[i].len,
                                   data);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, GLint(info->internalFormat), width, height, 0, info->format,
                         info->type, data);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            printLog("Texture2D: GL error 0x%04X uploading level %d (%d x %d, format %d)", unsigned(error), i,
                     width, height, static_cast<int>(pixelFormat));
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // Reached only when every level was uploaded, so these fields describe pixels GL has accepted.
    _contentSize = Size(float(pixelsWide), float(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // The upload cannot know how the pixels were prepared; initWithImage sets this again
    // afterwards.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = several;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// The content size argument is ignored: _contentSize comes from the pixel size. The data is
// treated as a chain of one level.
bool Texture2D::initWithRawData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // Lengths past what an int holds only matter to compressed data, whose levels are small.
    level.len = dataLen > 0x7fffffff ? 0x7fffffff : int(dataLen);
    return initWithMipLevels(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, texture2d_detail::defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) {
        printLog("Texture2D: no image to upload");
        return false;
    }
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->maxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        printLog("Texture2D: image of %d x %d exceeds the largest texture size %d", imageWidth, imageHeight,
                 maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormat target =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;

    if (image->getNumberOfMipmaps() > 1) {
        // Decoded mipmap chains go up as they are: converting every level is not worth it.
        return initWithMipLevels(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, imageWidth,
                                 imageHeight);
    }
    if (image->isCompressed()) {
        return initWithRawData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                               Size(float(imageWidth), float(imageHeight)));
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    const PixelFormat uploaded = convertToFormat(image->getData(), image->getDataLen(), renderFormat, target,
                                                 &converted, &convertedLen);
    // The format passed is the one returned, not target: a pair that is not converted, or a failed
    // allocation, leaves the bytes in the source format.
    const bool ok = initWithRawData(converted, convertedLen, uploaded, imageWidth, imageHeight,
                                    Size(float(imageWidth), float(imageHeight)));
    // Differing pointers mean convertToFormat allocated a buffer, which is ours to free even when
    // the upload failed; the image keeps its own data.
    if (converted != image->getData()) std::free(converted);
    // Only a successful upload describes this texture's pixels.
    if (ok) _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return ok;
}

bool Texture2D::replaceRegion(const void* data, int x, int y, int width, int height) {
    if (_name == 0) return false;
    // No conversion happens here: data must already be in the format the texture was created with.
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    if (!info || info->compressed) {
        printLog("Texture2D: cannot replace a region of a texture in format %d",
                 static_cast<int>(_pixelFormat));
        return false;
    }
    glstate::bindTexture(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, info->format, info->type, data);
    return true;
}

void Texture2D::releaseGLTexture() {
    if (_name) glstate::deleteTextureCached(_name);
    _name = 0;
}

Size Texture2D::getContentSize() const {
    // Read on each call, so a changed scale shows at once: 200 pixels are 100 points at a scale of
    // 2.
    const float scale = usableContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program) {
    // Retaining first matters when the same program is set again: releasing first could destroy it
    // while it is still wanted.
    if (program) program->retain();
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = program;
}

// Changes the GL texture only: _antialiased is not updated, and initWithMipLevels sets filters and
// wrap modes anew for the texture it creates.
void Texture2D::setSamplingParams(const SamplingParams& params) {
    glstate::bindTexture(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params.wrapT));
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiased) return;
    // Stored even without a GL texture, so that initWithMipLevels picks the matching filters
    // later.
    _antialiased = true;
    if (_name == 0) return;
    glstate::bindTexture(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters() {
    if (!_antialiased) return;
    _antialiased = false;
    if (_name == 0) return;
    glstate::bindTexture(_name);
    // Minification uses the mipmap levels when there are some; magnification reads level 0 only,
    // so its filter has no mipmapped form.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::generateMipmap() {
    if (_name == 0) {
        printLog("Texture2D: no GL texture to build mipmaps for");
        return;
    }
    glstate::bindTexture(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // The current filters stay as they are; the flag makes the next switch between the two
    // antialiasing modes choose a mipmapped one.
    _hasMipmaps = true;
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    if (format == PixelFormat::NONE || format == PixelFormat::AUTO) return 0;
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    return info ? unsigned(info->bpp) : 0;
}

const char* Texture2D::getStringForFormat() const {
    switch (_pixelFormat) {
        case PixelFormat::RGBA8888:
            return "RGBA8888";
        case PixelFormat::RGB888:
            return "RGB888";
        case PixelFormat::RGB565:
            return "RGB565";
        case PixelFormat::A8:
            return "A8";
        case PixelFormat::I8:
            return "I8";
        case PixelFormat::AI88:
            return "AI88";
        case PixelFormat::RGBA4444:
            return "RGBA4444";
        case PixelFormat::RGB5A1:
            return "RGB5A1";
        case PixelFormat::PVRTC4:
            return "PVRTC4";
        case PixelFormat::PVRTC2:
            return "PVRTC2";
        default:
            return nullptr;
    }
}

// Affects later calls of initWithImage without a format; textures already uploaded keep theirs.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    texture2d_detail::defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return texture2d_detail::defaultAlphaPixelFormat;
}

const Texture2D::PixelFormatInfoMap& Texture2D::getFormatInfoTable() {
    return getPixelFormatInfoTable();
}

}  // namespace bolt
