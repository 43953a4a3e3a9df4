// Reading a particle system's settings from a property list. The lists arrive with updates: every
// count is bounded, the embedded image is inflated under a cap, and a texture name may only lead
// below the list's own folder.

#include <cstdlib>
#include <memory>

#include "bolt/director/Director.h"
#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/ZipUtils.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace particle_plist_detail {

// An embedded particle image is a small PNG or TIFF file: its base64 text and its inflated bytes
// are refused past these sizes rather than decoded.
constexpr size_t kMaxEmbeddedImageText = 8 * 1024 * 1024;
constexpr ssize_t kMaxEmbeddedImageBytes = 4 * 1024 * 1024;

const Value& lookUp(const ValueMap& dictionary, const char* key) {
    static const Value kMissing;
    auto found = dictionary.find(key);
    return found == dictionary.end() ? kMissing : found->second;
}

// The texture name as the list gives it, joined to the list's folder.
std::string textureNameWithPrefix(const std::string& name, const std::string& dirname) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = name.substr(0, slash + 1);
        if (!dirname.empty() && folder != dirname) return dirname + name.substr(slash + 1);
        return name;
    }
    if (!dirname.empty() && !name.empty()) return dirname + name;
    return name;
}

struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, MallocFree>;

// The texture made of the list's embedded image, cached under `key`. Null when the text is not
// base64, the data does not inflate within the cap, or the bytes are no image.
Texture2D* embeddedTexture(const std::string& text, const std::string& key, TextureCache* cache) {
    if (text.size() > kMaxEmbeddedImageText) return nullptr;
    unsigned char* decodedBytes = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decodedBytes);
    MallocBuffer decoded(decodedBytes);
    if (!decoded || decodedLength <= 0) return nullptr;

    unsigned char* inflatedBytes = nullptr;
    const ssize_t inflatedLength = ZipUtils::inflateMemoryWithLimit(decoded.get(), decodedLength,
                                                                    &inflatedBytes, kMaxEmbeddedImageBytes);
    MallocBuffer inflated(inflatedBytes);
    if (!inflated || inflatedLength <= 0) return nullptr;

    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (!image->initWithImageData(inflated.get(), inflatedLength)) {
        BOLT_LOG_WARN("ParticleSystem: cannot decode the image embedded for \"%s\": %s", key.c_str(),
                      image->getDecodeError().c_str());
    } else if (cache) {
        texture = cache->addImage(image, key);
    }
    image->release();
    return texture;
}

}  // namespace particle_plist_detail

bool ParticleSystem::initFromFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _plistFile = files->fullPathOrWarn("ParticleSystem", plistFile);
    if (_plistFile.empty()) return false;
    const ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    // A file that is missing or is no property list reads as an empty dictionary: that is a
    // failure, not a system of no particles.
    if (dictionary.empty()) return false;
    // Texture names are resolved against the folder of the name as the caller gave it.
    const std::size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initFromDictionary(dictionary, dirname);
}

bool ParticleSystem::initFromDictionary(const ValueMap& dictionary) {
    return initFromDictionary(dictionary, std::string());
}

bool ParticleSystem::initFromDictionary(const ValueMap& dictionary, const std::string& dirname) {
    using particle_plist_detail::lookUp;
    const auto number = [&](const char* key) { return lookUp(dictionary, key).asFloat(); };

    if (!initWithCapacity(lookUp(dictionary, "maxParticles").asInt())) return false;

    _configName = lookUp(dictionary, "configName").asString();
    // Lists written by the particle editor (they carry a config name) store some integers as
    // decimal text; older lists store them as numbers.
    const bool fromEditor = !_configName.empty();

    _angle = number("angle");
    _angleVar = number("angleVariance");
    _duration = number("duration");
    _blendFunc.src = fromEditor ? clampToInteger<uint32_t>(number("blendFuncSource"))
                                : static_cast<uint32_t>(lookUp(dictionary, "blendFuncSource").asInt());
    _blendFunc.dst = static_cast<uint32_t>(lookUp(dictionary, "blendFuncDestination").asInt());

    _startColor = Color4F(number("startColorRed"), number("startColorGreen"), number("startColorBlue"),
                          number("startColorAlpha"));
    _startColorVar = Color4F(number("startColorVarianceRed"), number("startColorVarianceGreen"),
                             number("startColorVarianceBlue"), number("startColorVarianceAlpha"));
    _endColor = Color4F(number("finishColorRed"), number("finishColorGreen"), number("finishColorBlue"),
                        number("finishColorAlpha"));
    _endColorVar = Color4F(number("finishColorVarianceRed"), number("finishColorVarianceGreen"),
                           number("finishColorVarianceBlue"), number("finishColorVarianceAlpha"));

    _startSize = number("startParticleSize");
    _startSizeVar = number("startParticleSizeVariance");
    _endSize = number("finishParticleSize");
    _endSizeVar = number("finishParticleSizeVariance");

    // The list's source position places the node; the emitter offset stays where it is.
    const float x = number("sourcePositionx");
    const float y = number("sourcePositiony");
    setPosition(x, y);
    _posVar.x = number("sourcePositionVariancex");
    _posVar.y = number("sourcePositionVariancey");

    _startSpin = number("rotationStart");
    _startSpinVar = number("rotationStartVariance");
    _endSpin = number("rotationEnd");
    _endSpinVar = number("rotationEndVariance");

    const int emitterType = lookUp(dictionary, "emitterType").asInt();
    if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _gravity.x = number("gravityx");
        _gravity.y = number("gravityy");
        _speed = number("speed");
        _speedVar = number("speedVariance");
        _radialAccel = number("radialAcceleration");
        _radialAccelVar = number("radialAccelVariance");
        _tangentialAccel = number("tangentialAcceleration");
        _tangentialAccelVar = number("tangentialAccelVariance");
        _rotationIsDir = lookUp(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == static_cast<int>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        const auto editorNumber = [&](const char* key) {
            return fromEditor ? static_cast<float>(lookUp(dictionary, key).asInt()) : number(key);
        };
        _startRadius = editorNumber("maxRadius");
        _startRadiusVar = number("maxRadiusVariance");
        _endRadius = editorNumber("minRadius");
        _endRadiusVar = dictionary.count("minRadiusVariance") ? number("minRadiusVariance") : 0.0f;
        _rotatePerSecond = editorNumber("rotatePerSecond");
        _rotatePerSecondVar = number("rotatePerSecondVariance");
    } else {
        return false;
    }

    _life = number("particleLifespan");
    _lifeVar = number("particleLifespanVariance");
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batched system draws with its batch node's texture.
    if (_batchNode) return true;

    _opacityModifyRGB = false;
    const std::string listedName = lookUp(dictionary, "textureFileName").asString();
    const std::string textureName = particle_plist_detail::textureNameWithPrefix(listedName, dirname);

    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = nullptr;
    // A name that climbs out of the list's folder, or is absolute, is not loaded from disk.
    if (!textureName.empty() && cache && isNameInsideFileTree(listedName)) {
        FileUtils* files = FileUtils::getInstance();
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
    }
    if (texture) {
        setTexture(texture);
    } else {
        auto found = dictionary.find("textureImageData");
        if (found != dictionary.end()) {
            const std::string text = found->second.asString();
            if (!text.empty()) {
                texture = particle_plist_detail::embeddedTexture(text, textureName, cache);
                if (!texture) return false;
                setTexture(texture);
            }
        }
    }

    auto flipped = dictionary.find("yCoordFlipped");
    _yCoordFlipped = flipped != dictionary.end() ? flipped->second.asInt() : 1;
    return true;
}

}  // namespace bolt
