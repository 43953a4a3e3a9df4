/*
 * Converts camera and 3D node elements from XML to flatbuffers tables and builds nodes from them,
 * checking both stages. A camera's table nests the 3D node options, which in turn nest the common
 * node options, so one camera draws its values from three levels. Where two levels set the same
 * property, the tests pin down which of them wins.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/editor-support/layout/readers/UserCameraReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Camera.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::Camera;
using bolt::Node;
using bolt::Vec2;
using bolt::Vec3;

class UserCameraReaderTest : public ReaderTest {
protected:
    UserCameraReader* reader = UserCameraReader::getInstance();
    Node3DReader* node3D = Node3DReader::getInstance();

    // Tells a stored field from an absent one, which the accessors cannot do: they return the
    // schema's default for an absent field. The cast is there because generated table types
    // inherit from flatbuffers::Table privately.
    static bool stored(const void* table, flatbuffers::voffset_t field) {
        return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
    }
};

TEST_F(UserCameraReaderTest, AnEmptyCameraElementStoresOnlyItsNodeOptions) {
    BuiltOptions built = optionsFromXml(reader, "<ObjectData/>");
    const SlbUserCameraOptions* o = built.as<SlbUserCameraOptions>();
    ASSERT_NE(o->node3DOptions(), nullptr);
    EXPECT_NE(o->node3DOptions()->nodeOptions(), nullptr);
    EXPECT_FALSE(stored(o, SlbUserCameraOptions::VT_FOV));
    EXPECT_FALSE(stored(o, SlbUserCameraOptions::VT_NEARCLIP));
    EXPECT_FALSE(stored(o, SlbUserCameraOptions::VT_FARCLIP));
    EXPECT_FALSE(stored(o, SlbUserCameraOptions::VT_CAMERAFLAG));
    // With nothing stored, these four values are the schema's defaults.
    EXPECT_EQ(o->fov(), 60.0f);
    EXPECT_EQ(o->nearClip(), 1.0f);
    EXPECT_EQ(o->farClip(), 1000.0f);
    EXPECT_EQ(o->cameraFlag(), 0);
}

TEST_F(UserCameraReaderTest, FlagNamesAndClipPlanesFollowTheEditorsRules) {
    struct Case {
        const char* xml;
        int flag;
        float nearClip, farClip, fov;
    };
    // The flag names give single bits: DEFAULT 1, USER1 2, USER2 4, USER3 8. Case matters, so
    // "user2" gives 0. Without a ClipPlane the planes are 1 and 1000, but in a ClipPlane a missing
    // ValueX counts as 0. Of two ClipPlane elements the first wins, giving 2 and 50 here and not 9
    // and 90.
    const Case cases[] = {
        {R"(<ObjectData UserCameraFlagMode="USER2"/>)", 4, 1, 1000, 60},
        {R"(<ObjectData UserCameraFlagMode="DEFAULT"/>)", 1, 1, 1000, 60},
        {R"(<ObjectData UserCameraFlagMode="USER3" Fov="45"/>)", 8, 1, 1000, 45},
        {R"(<ObjectData UserCameraFlagMode="USER1" UserCameraFlagMode2="x"/>)", 2, 1, 1000, 60},
        {R"(<ObjectData UserCameraFlagMode="user2"/>)", 0, 1, 1000, 60},
        {R"(<ObjectData><ClipPlane ValueY="500"/></ObjectData>)", 0, 0, 500, 60},
        {R"(<ObjectData><ClipPlane ValueX="2" ValueY="50"/><ClipPlane ValueX="9" ValueY="90"/></ObjectData>)",
         0, 2, 50, 60},
        {R"(<ObjectData><Children/><ClipPlane ValueX="3" ValueY="30"/></ObjectData>)", 0, 3, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        BuiltOptions built = optionsFromXml(reader, c.xml);
        const SlbUserCameraOptions* o = built.as<SlbUserCameraOptions>();
        EXPECT_EQ(o->cameraFlag(), c.flag);
        EXPECT_EQ(o->nearClip(), c.nearClip);
        EXPECT_EQ(o->farClip(), c.farClip);
        EXPECT_EQ(o->fov(), c.fov);
    }
}

TEST_F(UserCameraReaderTest, TheCameraIsAPerspectiveOneWithTheWindowsAspectAndItsOptions) {
    BuiltOptions built = optionsFromXml(reader, R"(
        <ObjectData Name="eye" Fov="50" UserCameraFlagMode="USER1" CameraFlagMode="3">
          <ClipPlane ValueX="5" ValueY="800"/><Position X="10" Y="20"/><Position3D ValueZ="300"/>
        </ObjectData>)");
    auto* camera = dynamic_cast<Camera*>(reader->createNodeWithOptions(built.table()));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), winSize.width / winSize.height);
    EXPECT_EQ(camera->getFieldOfView(), 50.0f);
    EXPECT_EQ(camera->getNearPlane(), 5.0f);
    EXPECT_EQ(camera->getFarPlane(), 800.0f);
    // The camera's own flag and its mask come from different attributes: USER1 gives the flag 2,
    // and CameraFlagMode gives the mask 3.
    EXPECT_EQ(camera->getCameraFlag(), 2);
    EXPECT_EQ(camera->getCameraMask(), 3);
    EXPECT_EQ(camera->getName(), "eye");
    // x and y come from the common Position, z from Position3D.
    EXPECT_EQ(camera->getPosition3D(), Vec3(10, 20, 300));
    // The reader only builds the camera; putting it into a scene is left to the caller.
    EXPECT_EQ(camera->getParent(), nullptr);
}

TEST_F(UserCameraReaderTest, The3DValuesComeUnderTheCommonOptions) {
    BuiltOptions built = optionsFromXml(node3D, R"(
        <ObjectData CameraFlagMode="65537">
          <Position X="4" Y="5"/><Children/><Position3D ValueZ="7"/><Rotation3D ValueX="10" ValueY="20" ValueZ="30"/>
        </ObjectData>)");
    Node* node = node3D->createNodeWithOptions(built.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<bolt::ui::Widget*>(node), nullptr);
    // Without a "Scale3D" the scale is 0 along all three axes (the common scale 1 is not applied).
    EXPECT_EQ(node->getScaleX(), 0.0f);
    EXPECT_EQ(node->getScaleY(), 0.0f);
    EXPECT_EQ(node->getScaleZ(), 0.0f);
    // The 3D position is read after "Children"; the common position gives x and y.
    EXPECT_EQ(node->getPosition3D(), Vec3(4, 5, 7));
    EXPECT_EQ(node->getRotation3D(), Vec3(10, 20, 30));
    // 65537 is 65536 + 1, so cutting it to 16 bits leaves 1.
    EXPECT_EQ(node->getCameraMask(), 1);  // low 16 bits

    BuiltOptions scaled = optionsFromXml(
        node3D, R"(<ObjectData><Scale ScaleX="2"/><Scale3D ValueX="3" ValueY="4" ValueZ="5"/></ObjectData>)");
    Node* other = node3D->createNodeWithOptions(scaled.table());
    ASSERT_NE(other, nullptr);
    // The common ScaleX of 2 goes over the 3 from Scale3D. The common y scale is absent, counts as
    // 1 and is not applied, so the 4 from Scale3D stays; z has no common counterpart.
    EXPECT_EQ(other->getScaleX(), 2.0f);
    EXPECT_EQ(other->getScaleY(), 4.0f);
    EXPECT_EQ(other->getScaleZ(), 5.0f);
}

TEST_F(UserCameraReaderTest, DamagedTablesAreRefusedAndBothReadersAreFoundByName) {
    BuiltOptions built =
        optionsFromXml(reader, R"(<ObjectData Name="eye" Fov="50"><Position3D ValueZ="1"/></ObjectData>)");
    // Cuts the buffer after 4, 8, 12 bytes and so on, short of its full length. Tables are read by
    // following offsets, so the verifier has to refuse a buffer whose offsets may lead past its
    // end.
    for (size_t cut = 4; cut < built.bytes.size(); cut += 4) {
        BuiltOptions part{std::vector<uint8_t>(built.bytes.begin(), built.bytes.begin() + cut)};
        EXPECT_FALSE(part.verifiesWith(reader)) << "cut at " << cut;
    }
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    // The cast brings the reader to the base type Ref, so that the pointers are compared as the
    // same type.
    EXPECT_EQ(factory->createObject("UserCameraReader"), static_cast<bolt::Ref*>(reader));
    EXPECT_EQ(factory->createObject("Node3DReader"), static_cast<bolt::Ref*>(node3D));
}

}  // namespace reader_test
}  // namespace studio
