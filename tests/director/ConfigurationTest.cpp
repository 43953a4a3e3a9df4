/*
 * Checks the singleton that answers questions about the engine build and the graphics driver, at
 * each stage of its life: before a probe, after one, after the GL context has gone, and after
 * being destroyed. A headless surface supplies the context; probeGPU then copies the driver's
 * answers into keyed values, typed queries and the record used by the image decoders, and the
 * tests compare these with direct GL calls and with each other. The surface has to exist before
 * the probe, and the configuration keeps its results until another successful probe or its
 * destruction.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Configuration.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "sim/GLSurface.h"

namespace configuration_test {

using bolt::Configuration;
using bolt::Value;

class ConfigurationTest : public testing::Test {
protected:
    // Tests running one after another destroy the instance in TearDown and again here, so
    // destroyInstance has to accept that there is none.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }

    // The caller owns the surface, and its GL context lasts only as long as that pointer. On
    // failure the reason is reported here and null is returned, so callers assert before probing.
    static std::unique_ptr<sim::GLSurface> makeSurface(bool disableVAO = false) {
        sim::GLSurfaceConfig config;
        config.width = 16;
        config.height = 16;
        config.disableVertexArrayObjects = disableVAO;
        std::string error;
        auto surface = sim::GLSurface::create(config, &error);
        EXPECT_NE(surface, nullptr) << error;
        return surface;
    }

    // The probe also writes the image decoders' record; keep other tests' view of it unchanged.
    bolt::ScopedGpuCapabilities _savedCapabilities{bolt::GpuCapabilities{}};
};

TEST_F(ConfigurationTest, BeforeAnyProbeOnlyEngineKeysAndNoCapabilities) {
    Configuration* conf = Configuration::getInstance();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(Configuration::getInstance(), conf);

    const std::string info = conf->getInfo();
    EXPECT_NE(info.find("bolt.version"), std::string::npos);
    EXPECT_NE(info.find("bolt 3.5"), std::string::npos);
    EXPECT_NE(info.find("bolt.compiled_with_gl_state_cache"), std::string::npos);
    EXPECT_NE(info.find("RELEASE"), std::string::npos);
    // The dot matters: "bolt.compiled_with_gl_state_cache" also contains "gl", but only the keys
    // filled by a probe contain "gl.".
    EXPECT_EQ(info.find("gl."), std::string::npos);

    EXPECT_EQ(conf->getValue("bolt.version").asString(), "bolt 3.5");
    // The default passed is the opposite of the expected answer, so a missing key would give true
    // and fail.
    EXPECT_FALSE(conf->getValue("bolt.compiled_with_profiler", Value(true)).asBool());
    EXPECT_TRUE(conf->getValue("bolt.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(conf->getValue("bolt.build_type").asString(), "RELEASE");

    EXPECT_EQ(conf->maxTextureSize(), 0);
    EXPECT_FALSE(conf->hasNPOT());
    EXPECT_FALSE(conf->hasPVRTC());
    EXPECT_FALSE(conf->hasS3TC());
    EXPECT_FALSE(conf->hasATITC());
    EXPECT_FALSE(conf->hasBGRA8888());
    EXPECT_FALSE(conf->hasVertexArrayObjects());
    // "GL_" begins the usual extension names and would match almost any list, so a false shows
    // that the list is still empty.
    EXPECT_FALSE(conf->hasGLExtension("GL_"));
    EXPECT_EQ(conf->getMaxDirectionalLights(), 1);
    EXPECT_EQ(conf->getMaxPointLights(), 1);
    EXPECT_EQ(conf->getMaxSpotLights(), 1);
}

TEST_F(ConfigurationTest, UnknownKeysYieldTheCallersDefaultItself) {
    Configuration* conf = Configuration::getInstance();
    const Value fps(60);
    const Value& got = conf->getValue("bolt.fps", fps);
    // Compares addresses, not values: getValue returns a reference to the very object passed in.
    // Such a default must outlive the reference, which is why it is a named local here and not a
    // temporary.
    EXPECT_EQ(&got, &fps);
    EXPECT_TRUE(conf->getValue("bolt.display_fps").isNull());
}

TEST_F(ConfigurationTest, ProbeReadsTheHeadlessContext) {
    auto surface = makeSurface();
    ASSERT_TRUE(surface);
    Configuration* conf = Configuration::getInstance();
    conf->probeGPU();

    EXPECT_EQ(conf->getValue("gl.vendor").asString(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(conf->getValue("gl.renderer").asString(),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(conf->getValue("gl.version").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    GLint maxTextureSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(conf->maxTextureSize(), maxTextureSize);
    EXPECT_EQ(conf->getValue("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_EQ(conf->getValue("gl.max_texture_units").asInt(), maxUnits);
    EXPECT_EQ(conf->getValue("gl.max_samples_allowed").getType(), Value::Type::INTEGER);
    // Covers the probe as well as the calls above: GL keeps an error until it is read, so a query
    // the driver rejected would show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Each key and its typed query follow the extension list; null where there is no query.
    struct Flag {
        const char* key;
        const char* extension;
        // A pointer to a const member function, so that one loop can call a different query for
        // each row of the table.
        bool (Configuration::*query)() const;
    };
    const Flag flags[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", nullptr},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", &Configuration::hasS3TC},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", &Configuration::hasATITC},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", &Configuration::hasPVRTC},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888", &Configuration::hasBGRA8888},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer", nullptr},
        {"gl.supports_vertex_array_object", "vertex_array_object", &Configuration::hasVertexArrayObjects},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.key);
        // Part of a name is enough, so "vertex_array_object" is found whatever vendor prefix the
        // driver puts before it.
        const bool listed = extensions.find(flag.extension) != std::string::npos;
        const Value& stored = conf->getValue(flag.key);
        // A missing key yields a null value. Checking the type first keeps that from passing as a
        // stored false when the extension is not listed.
        ASSERT_EQ(stored.getType(), Value::Type::BOOLEAN);
        EXPECT_EQ(stored.asBool(), listed);
        if (flag.query) {
            EXPECT_EQ((conf->*flag.query)(), listed);
        }
    }
    // ETC1 is never reported usable, whatever the driver lists.
    EXPECT_FALSE(conf->hasETC1());
    EXPECT_TRUE(conf->hasNPOT());
    EXPECT_TRUE(conf->getValue("gl.supports_NPOT").asBool());
    // The software rasteriser has vertex-array objects; the tests below rely on it.
    EXPECT_TRUE(conf->hasVertexArrayObjects());

    // Plain substring matching: part of a longer name is enough.
    EXPECT_TRUE(conf->hasGLExtension("GL_OES_vertex_array"));
    EXPECT_TRUE(conf->hasGLExtension("_vertex_array_object"));
    EXPECT_FALSE(conf->hasGLExtension("GL_BOLT_no_such_extension"));

    // The same probe fills this record, so it has to agree with the configuration, including the
    // fixed answer for ETC1.
    const bolt::GpuCapabilities& gpu = bolt::gpuCapabilities();
    EXPECT_TRUE(gpu.supportsNPOT);
    EXPECT_FALSE(gpu.hasETC1);
    EXPECT_EQ(gpu.hasS3TC, conf->hasS3TC());
    EXPECT_EQ(gpu.hasPVRTC, conf->hasPVRTC());
    EXPECT_EQ(gpu.hasBGRA8888, conf->hasBGRA8888());
    EXPECT_TRUE(gpu.hasVertexArrayObjects);
    EXPECT_EQ(gpu.maxTextureSize, maxTextureSize);

    EXPECT_NE(conf->getInfo().find("gl.max_texture_size"), std::string::npos);
}

TEST_F(ConfigurationTest, SurfaceWithoutVertexArrayEntryPointsReportsNone) {
    auto surface = makeSurface(true);
    ASSERT_TRUE(surface);
    Configuration* conf = Configuration::getInstance();
    conf->probeGPU();
    // The typed query, the stored key and the decoders' record must all say no; a yes from one of
    // them could lead to calls into entry points that are absent.
    EXPECT_FALSE(conf->hasVertexArrayObjects());
    EXPECT_FALSE(conf->getValue("gl.supports_vertex_array_object").asBool());
    EXPECT_FALSE(bolt::gpuCapabilities().hasVertexArrayObjects);

    // A new view with them refreshes the answer.
    surface.reset();
    auto withVAO = makeSurface(false);
    ASSERT_TRUE(withVAO);
    // The same instance is probed again without being destroyed, so the new answers have to
    // replace the stored ones.
    conf->probeGPU();
    EXPECT_TRUE(conf->hasVertexArrayObjects());
    EXPECT_TRUE(conf->getValue("gl.supports_vertex_array_object").asBool());
}

TEST_F(ConfigurationTest, ResultsOutliveTheContextAndAProbeWithoutOneChangesNothing) {
    Configuration* conf = Configuration::getInstance();
    auto surface = makeSurface();
    ASSERT_TRUE(surface);
    conf->probeGPU();
    // Copied into a string of its own, so the later comparison does not read the same storage that
    // the second probe might have changed.
    const std::string vendor = conf->getValue("gl.vendor").asString();
    const int maxTextureSize = conf->maxTextureSize();
    surface.reset();

    // The driver's extension text is gone with the context; the configuration kept its own.
    EXPECT_TRUE(conf->hasGLExtension("vertex_array_object"));

    // Capturing starts after the successful probe, so the message found below can only come from
    // the one without a context.
    bolt::LogCapture log;
    conf->probeGPU();
    EXPECT_TRUE(log.contains("no current GL context"));
    EXPECT_EQ(conf->getValue("gl.vendor").asString(), vendor);
    EXPECT_EQ(conf->maxTextureSize(), maxTextureSize);
    EXPECT_TRUE(conf->hasVertexArrayObjects());
}

TEST_F(ConfigurationTest, DestroyInstanceStartsAfresh) {
    auto surface = makeSurface();
    ASSERT_TRUE(surface);
    Configuration::getInstance()->probeGPU();
    // Shows that there was something to lose; otherwise the zero expected below would prove
    // nothing.
    ASSERT_GT(Configuration::getInstance()->maxTextureSize(), 0);
    Configuration::destroyInstance();
    // Pointers fetched earlier are invalid once the instance is destroyed. The test compares
    // contents and not addresses, because a new object may be given the old one's memory.
    Configuration* fresh = Configuration::getInstance();
    EXPECT_EQ(fresh->maxTextureSize(), 0);
    EXPECT_TRUE(fresh->getValue("gl.vendor").isNull());
    EXPECT_EQ(fresh->getValue("bolt.version").asString(), "bolt 3.5");
}

}  // namespace configuration_test
