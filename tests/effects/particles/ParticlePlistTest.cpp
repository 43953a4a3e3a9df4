/*
 * Checks how particle systems are read from property lists. Tests start from gravityList(),
 * override the keys they care about and create a system either from the map directly or from a
 * plist written into the temporary bundle; they then inspect getters, the texture cache or the
 * particles after an update. The cases cover plain settings, number conversion, refused values,
 * the lookup of texture files and the embedded image that can stand in for one.
 */
#include <cmath>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "tests/effects/particles/ParticleTestSupport.h"

namespace bolt {
namespace {

using particle_test::asText;
using particle_test::base64;
using particle_test::gravityList;
using particle_test::ParticleTest;

class ParticlePlistTest : public ParticleTest {
protected:
    // The images are square and their size is a parameter, so a test can tell from a texture's
    // width which image was loaded.
    std::string pngText(int size = 8) {
        return asText(image_fixtures::encodeRgbaPng(size, size, image_fixtures::patternRgba(size, size)));
    }
    // Builds the form textureImageData is read in: the bytes are gzipped first and then written as
    // base64, so the reader has to undo the two steps in reverse.
    std::string embedded(const std::string& bytes) {
        const image_fixtures::Bytes raw(bytes.begin(), bytes.end());
        return base64(asText(image_fixtures::gzip(raw)));
    }
};

TEST_F(ParticlePlistTest, ReadsEverySettingOfAGravityList) {
    // Saved in the same folder as the list, which names it only as "spark.png"; the texture check
    // at the end depends on that.
    writePng("effects/spark.png");
    ValueMap list = gravityList();
    list["maxParticles"] = Value(40);
    list["configName"] = Value("sparks");
    list["angle"] = Value(45.5f);
    list["angleVariance"] = Value(5.0f);
    list["duration"] = Value(-1.0f);
    list["blendFuncSource"] = Value(770);
    list["blendFuncDestination"] = Value(1);
    // One channel is set in each of the four colours, each to a different value, so a mix-up
    // between start and finish, value and variance, or two channels shows up. The fractions are
    // exact in binary.
    list["startColorRed"] = Value(0.25f);
    list["startColorVarianceGreen"] = Value(0.5f);
    list["finishColorBlue"] = Value(0.75f);
    list["finishColorVarianceAlpha"] = Value(0.125f);
    list["startParticleSize"] = Value(32.0f);
    list["startParticleSizeVariance"] = Value(4.0f);
    list["finishParticleSize"] = Value(-1.0f);
    list["finishParticleSizeVariance"] = Value(2.0f);
    list["sourcePositionx"] = Value(160.0f);
    list["sourcePositiony"] = Value(240.0f);
    list["sourcePositionVariancex"] = Value(7.0f);
    list["sourcePositionVariancey"] = Value(9.0f);
    list["rotationStart"] = Value(10.0f);
    list["rotationStartVariance"] = Value(1.0f);
    list["rotationEnd"] = Value(20.0f);
    list["rotationEndVariance"] = Value(2.0f);
    list["gravityx"] = Value(3.0f);
    list["gravityy"] = Value(-98.0f);
    list["speed"] = Value(120.0f);
    list["speedVariance"] = Value(12.0f);
    list["radialAcceleration"] = Value(-5.0f);
    list["radialAccelVariance"] = Value(0.5f);
    list["tangentialAcceleration"] = Value(6.0f);
    list["tangentialAccelVariance"] = Value(0.6f);
    list["rotationIsDir"] = Value(true);
    list["particleLifespan"] = Value(4.0f);
    list["particleLifespanVariance"] = Value(0.5f);
    list["textureFileName"] = Value("spark.png");
    writePlist("effects/sparks.plist", list);

    ParticleSystemQuad* system = ParticleSystemQuad::create("effects/sparks.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), FileUtils::getInstance()->fullPathForFilename("effects/sparks.plist"));
    EXPECT_EQ(system->getTotalParticles(), 40);
    EXPECT_EQ(system->getConfigName(), "sparks");
    EXPECT_FLOAT_EQ(system->getAngle(), 45.5f);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 5.0f);
    EXPECT_FLOAT_EQ(system->getDuration(), -1.0f);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_FLOAT_EQ(system->getStartColor().r, 0.25f);
    EXPECT_FLOAT_EQ(system->getStartColorVar().g, 0.5f);
    EXPECT_FLOAT_EQ(system->getEndColor().b, 0.75f);
    EXPECT_FLOAT_EQ(system->getEndColorVar().a, 0.125f);
    EXPECT_FLOAT_EQ(system->getStartSize(), 32.0f);
    EXPECT_FLOAT_EQ(system->getStartSizeVar(), 4.0f);
    EXPECT_FLOAT_EQ(system->getEndSize(), -1.0f);
    EXPECT_FLOAT_EQ(system->getEndSizeVar(), 2.0f);
    EXPECT_EQ(system->getPosition(), Vec2(160, 240)) << "the list's source position places the node";
    // The list's 160, 240 went to the node, so the emitter's offset within the node stays zero.
    EXPECT_EQ(system->getSourcePosition(), Vec2::ZERO);
    EXPECT_EQ(system->getPosVar(), Vec2(7, 9));
    EXPECT_FLOAT_EQ(system->getStartSpin(), 10.0f);
    EXPECT_FLOAT_EQ(system->getStartSpinVar(), 1.0f);
    EXPECT_FLOAT_EQ(system->getEndSpin(), 20.0f);
    EXPECT_FLOAT_EQ(system->getEndSpinVar(), 2.0f);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getGravity(), Vec2(3, -98));
    EXPECT_FLOAT_EQ(system->getSpeed(), 120.0f);
    EXPECT_FLOAT_EQ(system->getSpeedVar(), 12.0f);
    EXPECT_FLOAT_EQ(system->getRadialAccel(), -5.0f);
    EXPECT_FLOAT_EQ(system->getRadialAccelVar(), 0.5f);
    EXPECT_FLOAT_EQ(system->getTangentialAccel(), 6.0f);
    EXPECT_FLOAT_EQ(system->getTangentialAccelVar(), 0.6f);
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_FLOAT_EQ(system->getLife(), 4.0f);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.5f);
    // Derived and not read from a key: capacity divided by life, 40 / 4 = 10.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 10.0f);
    EXPECT_EQ(system->getYCoordFlipped(), 1);
    ASSERT_NE(system->getTexture(), nullptr);
    // An image loaded from a file is cached under its full path, unlike an embedded one, which is
    // cached under the bare name from the list.
    EXPECT_EQ(system->getTexture(), textures->getTextureForKey(folders.bundle + "effects/spark.png"));
}

TEST_F(ParticlePlistTest, ReadsARadiusList) {
    struct Case {
        const char* configName;
        Value maxRadius;
        float startRadius;
    };
    // Lists of the particle editor (with a config name) keep these values as whole numbers.
    const Case cases[] = {
        {"", Value(12.7f), 12.7f},
        {"editor", Value("12.7"), 12.0f},
        {"editor", Value(12.7f), 12.0f},
    };
    // The fraction is cut off and not rounded, so 12.7 becomes 12 and not 13, whether it arrives
    // as a number or as text. Without a config name it stays 12.7.
    for (const Case& c : cases) {
        ValueMap list = gravityList();
        list["emitterType"] = Value(1);
        list["configName"] = Value(c.configName);
        list["maxRadius"] = c.maxRadius;
        // This variance, like the rotation variance of 9.5 below, keeps its fraction even in
        // editor lists, so the truncation must not be extended to them.
        list["maxRadiusVariance"] = Value(1.5f);
        // The naming crosses over here: maxRadius supplies the start radius and minRadius the end
        // radius.
        list["minRadius"] = Value(-1);
        list["rotatePerSecond"] = Value(90);
        list["rotatePerSecondVariance"] = Value(9.5f);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        EXPECT_FLOAT_EQ(system->getStartRadius(), c.startRadius) << c.configName;
        EXPECT_FLOAT_EQ(system->getStartRadiusVar(), 1.5f);
        EXPECT_FLOAT_EQ(system->getEndRadius(), -1.0f);
        EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 0.0f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 90.0f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecondVar(), 9.5f);
    }
}

TEST_F(ParticlePlistTest, BlendSourceOfEditorListsIsTruncated) {
    struct Case {
        const char* configName;
        Value source;
        uint32_t expected;
    };
    // The source factor is truncated with or without a config name, and clamped to the range of
    // uint32_t: -5 gives 0 and 1e30 gives UINT32_MAX. The clamp matters because C++ leaves the
    // conversion of an out-of-range float to an unsigned integer undefined.
    const Case cases[] = {
        {"editor", Value(770.9f), 770}, {"editor", Value("770.9"), 770},      {"", Value(770.9f), 770},
        {"editor", Value(-5.0f), 0},    {"editor", Value(1e30f), UINT32_MAX},
    };
    for (const Case& c : cases) {
        ValueMap list = gravityList();
        list["configName"] = Value(c.configName);
        list["blendFuncSource"] = c.source;
        list["blendFuncDestination"] = Value(771);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getBlendFunc().src, c.expected) << c.source.asString();
    }
}

TEST_F(ParticlePlistTest, RefusesBadModesAndCapacities) {
    // The other tests use emitter types 0 and 1, so 2 and -1 are the nearest values outside them;
    // the capacities lie below zero and one past the maximum.
    const std::pair<const char*, Value> cases[] = {
        {"emitterType", Value(2)},
        {"emitterType", Value(-1)},
        {"maxParticles", Value(-3)},
        {"maxParticles", Value(ParticleSystem::kMaxParticles + 1)},
    };
    // Each bad value takes both routes, as a map through ParticleSystemQuad and as a file through
    // ParticleSystem, because either one must refuse it.
    for (const auto& c : cases) {
        ValueMap list = gravityList();
        list[c.first] = c.second;
        EXPECT_EQ(ParticleSystemQuad::create(list), nullptr) << c.first << " " << c.second.asString();
        writePlist("bad.plist", list);
        EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr) << c.first << " " << c.second.asString();
    }
    EXPECT_EQ(ParticleSystemQuad::create("missing.plist"), nullptr) << "an empty dictionary has no capacity";
}

TEST_F(ParticlePlistTest, TextureNamesAreResolvedAgainstTheListsFolder) {
    struct Case {
        const char* listPath;
        const char* textureFileName;
        // Path relative to the bundle of the file that must end up as the texture.
        const char* loaded;
    };
    // A list inside a folder replaces the folder in the texture name with its own, so
    // effects/a.plist naming images/fire.png loads effects/fire.png. A list at the top of the
    // bundle has no folder to put in, so d.plist uses images/fire.png as written.
    const Case cases[] = {
        {"effects/a.plist", "images/fire.png", "effects/fire.png"},
        {"images/b.plist", "images/fire.png", "images/fire.png"},
        {"effects/c.plist", "fire.png", "effects/fire.png"},
        {"d.plist", "images/fire.png", "images/fire.png"},
        {"e.plist", "fire.png", "fire.png"},
    };
    // All three candidates exist at once, so a wrong lookup finds a different file and its texture
    // differs from the expected one.
    writePng("effects/fire.png", 8, 8);
    writePng("images/fire.png", 16, 16);
    writePng("fire.png", 32, 32);
    for (const Case& c : cases) {
        ValueMap list = gravityList();
        list["textureFileName"] = Value(c.textureFileName);
        writePlist(c.listPath, list);
        ParticleSystemQuad* system = ParticleSystemQuad::create(c.listPath);
        ASSERT_NE(system, nullptr) << c.listPath;
        EXPECT_EQ(system->getTexture(), textures->getTextureForKey(folders.bundle + c.loaded)) << c.listPath;
    }
}

// Names come from files that arrive with updates: a name that leaves the bundle is not loaded, and
// the embedded image (if any) is used instead.
TEST_F(ParticlePlistTest, TextureNamesLeavingTheBundleAreNotLoaded) {
    // A valid image that really exists, so a null texture below comes from where the name points
    // and not from a missing or broken file.
    const std::string outside =
        file_test_folders::TempFolders::write(folders.root + "outside.png", pngText());
    // Tries both ways out of the bundle: climbing with ".." and the path that write() returned.
    for (const std::string& name : {std::string("../outside.png"), outside}) {
        ValueMap list = gravityList();
        list["textureFileName"] = Value(name);
        // A refused name does not fail the read: the system is still created, only without a
        // texture.
        EXPECT_EQ(ParticleSystemQuad::create(list)->getTexture(), nullptr) << name;
        // Four pixels wide where the outside image has the default eight, so the width check below
        // proves which of the two was used.
        list["textureImageData"] = Value(embedded(pngText(4)));
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr) << name;
        ASSERT_NE(system->getTexture(), nullptr) << name;
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 4) << name;
        // Empties the cache so that a texture from this name cannot answer for the next one.
        textures->removeAllTextures();
    }
}

TEST_F(ParticlePlistTest, EmbeddedImagesAreDecodedAndCachedUnderTheTextureName) {
    ValueMap list = gravityList();
    // No file of this name is written, so the reader has to fall back on the embedded data; the
    // name then serves only as the cache key.
    list["textureFileName"] = Value("embedded.png");
    list["textureImageData"] = Value(embedded(pngText(8)));
    ParticleSystemQuad* first = ParticleSystemQuad::create(list);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_EQ(textures->getTextureForKey("embedded.png"), first->getTexture());
    ParticleSystemQuad* second = ParticleSystemQuad::create(list);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTexture(), first->getTexture());

    // The name has to go as well, or the texture cached under it above could be found and hide
    // what the empty text does.
    list.erase("textureFileName");
    list["textureImageData"] = Value("");
    ParticleSystemQuad* none = ParticleSystemQuad::create(list);
    ASSERT_NE(none, nullptr) << "an empty image text is skipped";
    EXPECT_EQ(none->getTexture(), nullptr);
}

TEST_F(ParticlePlistTest, BadEmbeddedImagesFailTheRead) {
    // An image followed by padding: it decodes only when the whole stream is inflated, which the cap
    // for embedded images refuses.
    std::string padded = pngText(8);
    // Five mebibytes of zeros gzip down to a few kilobytes, so the list stays small and only the
    // inflated size goes past the cap.
    padded.append(5 * 1024 * 1024, '\0');
    // Each case gets one stage further than the one before: base64 decoding, decompression, image
    // decoding, and last a good image whose stream is too long.
    const std::pair<const char*, std::string> cases[] = {
        {"not base64", "!!!!"},
        {"not compressed", base64(pngText(8))},
        {"not an image", embedded("plain text, no image at all")},
        {"inflates past the cap", embedded(padded)},
    };
    for (const auto& c : cases) {
        ValueMap list = gravityList();
        list["textureImageData"] = Value(c.second);
        // Broken data makes the whole read fail, in contrast to an empty image text, which is
        // skipped and still yields a system.
        EXPECT_EQ(ParticleSystemQuad::create(list), nullptr) << c.first;
    }
}

TEST_F(ParticlePlistTest, FlippedListsMirrorTheMotion) {
    struct Case {
        int emitterType;
        Value flipped;
        Vec2 expected;
    };
    // All positions lie 10 from the origin: speed 100 for 0.1 s, or a radius of 10, and 10 * cos
    // 45° = 7.071. In gravity mode the flip negates both coordinates. In radius mode the particle
    // starts opposite the angle, at -7.071, -7.071, and the flip negates only y.
    const Case cases[] = {
        {0, Value(), Vec2(7.071f, 7.071f)},
        {0, Value(-1), Vec2(-7.071f, -7.071f)},
        {1, Value(), Vec2(-7.071f, -7.071f)},
        {1, Value(-1), Vec2(-7.071f, 7.071f)},
    };
    for (const Case& c : cases) {
        ValueMap list = gravityList();
        list["maxParticles"] = Value(1);
        list["emitterType"] = Value(c.emitterType);
        list["angle"] = Value(45.0f);
        list["speed"] = Value(100.0f);
        list["maxRadius"] = Value(10.0f);
        list["minRadius"] = Value(-1.0f);
        list["particleLifespan"] = Value(10.0f);
        // A null Value stands for a list without the key, so nothing is written for it.
        if (!c.flipped.isNull()) list["yCoordFlipped"] = c.flipped;
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        system->setPosition(0, 0);
        // At capacity over life the rate would be 1 / 10 a second and the short update might emit
        // nothing. At 1000 a second 100 particles are due in 0.1 s, and the capacity of 1 limits
        // that to one.
        system->setEmissionRate(1000);
        system->update(0.1f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        // The particle is emitted and moved within the same update, so its position already
        // reflects the full 0.1 s.
        const Vec2 pos = system->getParticles()[0].pos;
        EXPECT_NEAR(pos.x, c.expected.x, 1e-2f) << c.emitterType << " " << c.flipped.asString();
        EXPECT_NEAR(pos.y, c.expected.y, 1e-2f) << c.emitterType << " " << c.flipped.asString();
    }
}

TEST_F(ParticlePlistTest, ZeroLifespanFillsTheSystemAtEveryUpdate) {
    ValueMap list = gravityList();
    list["particleLifespan"] = Value(0.0f);
    list["duration"] = Value(-1.0f);
    ParticleSystemQuad* system = ParticleSystemQuad::create(list);
    ASSERT_NE(system, nullptr);
    // The rate is capacity divided by life, and a positive float divided by zero is infinity. Code
    // that multiplies or counts with the rate has to cope with that.
    EXPECT_TRUE(std::isinf(system->getEmissionRate()));
    system->setLife(10);  // so that the particles outlive the update that emits them
    system->update(0.016f);
    // A single 16 ms step must fill the system and stop at its capacity, although the rate sets no
    // limit.
    EXPECT_TRUE(system->isFull());
}

}  // namespace
}  // namespace bolt
