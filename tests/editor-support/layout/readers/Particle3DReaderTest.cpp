/*
 * Checks that the 3D particle reader stores an effect script's path in its options and turns those
 * options into a placed, running particle system. The fixture writes a small script to a scratch
 * folder, and the tests feed the reader an element naming that script, a missing one or none.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bolt/editor-support/layout/readers/Particle3DReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::ParticleSystem3D;
using bolt::PUParticleSystem3D;
using bolt::Vec3;

// A one-technique effect script in a scratch folder.
class Particle3DReaderTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        char pattern[] = "/tmp/bolt-particle3d-reader-XXXXXX";
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable array
        // and not a pointer to a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        script = dir + "/spark.pu";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a reader opens it.
        std::ofstream(script) << "system spark\n{\n    technique core\n    {\n        visual_particle_quota 20\n"
                                 "        emitter Point\n        {\n            emission_rate 10\n        }\n    }\n}\n";
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, so the base class
        // teardown still runs.
        std::filesystem::remove_all(dir, ignored);
        ReaderTest::TearDown();
    }

    // The position is split over two elements: X and Y from Position and the depth from
    // Position3D, giving (10, 20, -5).
    std::string element(const std::string& path) const {
        return "<ObjectData Name=\"spark\"><FileData Type=\"Normal\" Path=\"" + path +
               "\"/><Position X=\"10\" Y=\"20\"/><Position3D ValueZ=\"-5\"/></ObjectData>";
    }

    Particle3DReader* reader = Particle3DReader::getInstance();
    std::string dir;
    std::string script;
};

TEST_F(Particle3DReaderTest, IsRegisteredAndKeepsTheScriptPathAndType) {
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("Particle3DReader"), reader);
    BuiltOptions built = optionsFromXml(reader, element("effects/spark.pu"));
    const SlbParticle3DOptions* o = built.as<SlbParticle3DOptions>();
    ASSERT_NE(o->fileData(), nullptr);
    EXPECT_EQ(o->fileData()->path()->str(), "effects/spark.pu");
    EXPECT_EQ(o->fileData()->plistFile()->str(), "");
    // Normal is stored as 1 here, while the tables of the 2D particle and audio readers hold 0 for
    // it.
    EXPECT_EQ(o->fileData()->resourceType(), 1);
    ASSERT_NE(o->node3DOptions(), nullptr);
}

// A script that is there builds its system; one that is not gives an empty system. Both are placed
// by the common and 3D options and started.
TEST_F(Particle3DReaderTest, TheSystemIsBuiltPlacedAndStartedEvenWithoutItsScript) {
    struct Case {
        std::string path;
        bool techniques;
    };
    const Case cases[] = {{script, true}, {dir + "/missing.pu", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BuiltOptions built = optionsFromXml(reader, element(c.path));
        auto* system = dynamic_cast<PUParticleSystem3D*>(reader->createNodeWithOptions(built.table()));
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getName(), "spark");
        EXPECT_EQ(system->getPosition3D(), Vec3(10, 20, -5));
        EXPECT_EQ(system->getStateEnum(), ParticleSystem3D::State::RUNNING);
        // The techniques of a script become children of the system, so having no children means
        // that no script was loaded.
        EXPECT_EQ(system->getChildrenCount() > 0, c.techniques);
    }
}

}  // namespace reader_test
}  // namespace studio
