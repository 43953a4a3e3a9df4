/*
 * Gathers engine settings and the GPU's limits in one lazily created object. The engine's own keys
 * are written at creation, while the GPU fields and keys keep their defaults until probeGPU runs
 * with a GL context current. That probe copies the driver's extension list first, tests names
 * against the copy, and finally passes the results to the record that image decoding reads.
 * Lookups by key fall back to the caller's default.
 */
#include "bolt/director/Configuration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "sim/GLSurface.h"

// Not in every gl2ext.h; the value is fixed by the multisample extensions.
#ifndef GL_MAX_SAMPLES_APPLE
#define GL_MAX_SAMPLES_APPLE 0x8D57
#endif

namespace bolt {
namespace configuration_detail {
Configuration* instance = nullptr;

// glGetString returns null without a context, and building a std::string from null is undefined,
// so null becomes an empty string.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}
}  // namespace configuration_detail

Configuration* Configuration::getInstance() {
    if (!configuration_detail::instance) {
        configuration_detail::instance = new (std::nothrow) Configuration();
        if (!configuration_detail::instance) {
            printLog("Configuration: out of memory");
            return nullptr;
        }
        configuration_detail::instance->init();
    }
    return configuration_detail::instance;
}

// Gives up the reference held since creation. A later getInstance builds a fresh object whose GPU
// fields are back at their defaults until probeGPU runs again.
void Configuration::destroyInstance() {
    if (configuration_detail::instance) configuration_detail::instance->release();
    configuration_detail::instance = nullptr;
}

Configuration::Configuration() = default;

Configuration::~Configuration() = default;

bool Configuration::init() {
    _valueDict["bolt.version"] = Value(engineVersionString());
    _valueDict["bolt.compiled_with_profiler"] = Value(false);
    _valueDict["bolt.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["bolt.build_type"] = Value("RELEASE");
    return true;
}

// Searches the copied extension list, so probeGPU must fill _glExtensions before calling this.
bool Configuration::probeExtension(const char* name, const char* key) {
    const bool found = hasGLExtension(name);
    _valueDict[key] = Value(found);
    return found;
}

void Configuration::probeGPU() {
    const GLubyte* vendor = glGetString(GL_VENDOR);
    if (!vendor) {
        // No current context: keep what an earlier probe found rather than store blanks.
        printLog("Configuration: no current GL context, the GPU was not probed");
        // Leaving here also keeps the values already handed to gpuCapabilities().
        return;
    }
    _valueDict["gl.vendor"] = Value(configuration_detail::glText(GL_VENDOR));
    _valueDict["gl.renderer"] = Value(configuration_detail::glText(GL_RENDERER));
    _valueDict["gl.version"] = Value(configuration_detail::glText(GL_VERSION));

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    _hasGLExtensions = extensions != nullptr;
    _glExtensions = extensions ? reinterpret_cast<const char*>(extensions) : "";

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    _maxTextureSize = value;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    // A failed glGetIntegerv leaves its output untouched, so without this reset the texture size
    // would be stored as the unit count.
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    _maxTextureUnits = value;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    // Only multisample-capable drivers know this query; elsewhere it is an error that reads as 0.
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &value);
    // Drains the error flags, so that a refused query is not blamed on a later GL call.
    while (glGetError() != GL_NO_ERROR) {
    }
    _maxSamplesAllowed = value;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // Records what the driver offers. The decoders are given hasETC1() below instead, so this key
    // can be true while they see false.
    _supportsETC1 = probeExtension("GL_OES_compressed_ETC1_RGB8_texture", "gl.supports_ETC1");
    _supportsS3TC = probeExtension("GL_EXT_texture_compression_s3tc", "gl.supports_S3TC");
    _supportsATITC = probeExtension("GL_AMD_compressed_ATC_texture", "gl.supports_ATITC");
    _supportsPVRTC = probeExtension("GL_IMG_texture_compression_pvrtc", "gl.supports_PVRTC");
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(true);
    _supportsBGRA8888 = probeExtension("GL_IMG_texture_format_BGRA888", "gl.supports_BGRA8888");
    _supportsDiscardFramebuffer =
        probeExtension("GL_EXT_discard_framebuffer", "gl.supports_discard_framebuffer");
    // The entry points come from the surface, which may have them turned off: then there are none to use.
    const sim::GLSurface* surface = sim::GLSurface::current();
    const bool vaoEntryPoints = !surface || surface->extensions().hasVertexArrayObjects();
    // The name carries no vendor prefix, so GL_OES_vertex_array_object matches too. With no
    // current surface the extension list alone decides.
    _supportsShareableVAO = hasGLExtension("vertex_array_object") && vaoEntryPoints;
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);

    // Image decoding (in the foundation) learns here which formats the GPU takes as they are.
    GpuCapabilities& gpu = gpuCapabilities();
    // Comes last because it copies the fields set above.
    gpu.supportsNPOT = _supportsNPOT;
    gpu.hasPVRTC = _supportsPVRTC;
    gpu.hasETC1 = hasETC1();
    gpu.hasS3TC = _supportsS3TC;
    gpu.hasATITC = _supportsATITC;
    gpu.hasBGRA8888 = _supportsBGRA8888;
    gpu.hasDiscardFramebuffer = _supportsDiscardFramebuffer;
    gpu.hasVertexArrayObjects = _supportsShareableVAO;
    gpu.maxTextureSize = _maxTextureSize;
}

// Returns a reference, so a temporary passed as the default must not be used after the calling
// statement ends.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

bool Configuration::hasGLExtension(const std::string& name) const {
    return _hasGLExtensions && _glExtensions.find(name) != std::string::npos;
}

std::string Configuration::getInfo() const {
    // Wraps a copy of the map in a temporary Value to borrow its text form.
    return Value(ValueMap(_valueDict)).getDescription();
}

}  // namespace bolt
