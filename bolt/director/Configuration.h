#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/Value.h"

namespace bolt {

// What the GPU can do and a few engine settings, each kept both in a typed field (fast queries
// from decoders, textures and the renderer) and under a string key (the console and lookups by
// key with a default). The GPU is probed once a GL view is set.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    virtual ~Configuration();

    // Writes the engine's own "bolt." keys.
    bool init();
    // Reads the capabilities of the current GL context; each probe refreshes every key it writes.
    void probeGPU();

    int maxTextureSize() const { return _maxTextureSize; }
    bool hasNPOT() const { return _supportsNPOT; }
    bool hasPVRTC() const { return _supportsPVRTC; }
    // ETC1 is always decoded in software on this platform, whatever the driver offers.
    bool hasETC1() const { return false; }
    bool hasS3TC() const { return _supportsS3TC; }
    bool hasATITC() const { return _supportsATITC; }
    bool hasBGRA8888() const { return _supportsBGRA8888; }
    bool hasVertexArrayObjects() const { return _supportsShareableVAO; }
    int getMaxDirectionalLights() const { return _maxDirLightInShader; }
    int getMaxPointLights() const { return _maxPointLightInShader; }
    int getMaxSpotLights() const { return _maxSpotLightInShader; }

    // The stored value, or `defaultValue` itself when the key was never stored.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::EMPTY) const;
    // Plain substring search in the extension list (a vendor prefix alone matches).
    bool hasGLExtension(const std::string& name) const;
    // A dump of every stored setting.
    std::string getInfo() const;

protected:
    Configuration();

private:
    bool probeExtension(const char* name, const char* key);

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy: the driver's own text goes away with its context, and a new view may come later.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

}  // namespace bolt
