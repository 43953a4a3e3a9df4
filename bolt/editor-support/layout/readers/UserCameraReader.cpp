/*
 * Converts a camera's settings into an options table and builds a perspective camera from such a
 * table. The projection values are needed at creation, so they are passed to the camera's factory
 * function there and are not touched again by the property step. That step sets only the camera
 * flag and then hands the 3D transform and common options to the 3D node reader. Applying options
 * to an existing camera therefore keeps its field of view and clip planes.
 */
#include "bolt/editor-support/layout/readers/UserCameraReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Camera.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace user_camera_reader_detail {

const bolt::ObjectFactory::TypeInfo kUserCameraReaderTypeInfo("UserCameraReader",
                                                              &UserCameraReader::createInstance);

UserCameraReader* s_userCameraReader = nullptr;

// The editor's names of the camera flags; any other text leaves the flag as it was.
bool cameraFlagOf(const char* text, int32_t* flag) {
    // Pairs the text with the engine's own constants, so the stored number follows the enum and
    // not the order of the rows.
    static const struct {
        const char* name;
        bolt::Camera::CameraFlag flag;
    } kFlags[] = {
        {"DEFAULT", bolt::Camera::CameraFlag::DEFAULT},
        {"USER1", bolt::Camera::CameraFlag::USER1},
        {"USER2", bolt::Camera::CameraFlag::USER2},
        {"USER3", bolt::Camera::CameraFlag::USER3},
    };
    for (const auto& entry : kFlags) {
        // The comparison is exact and case-sensitive; "user1" does not match.
        if (std::strcmp(text, entry.name) == 0) {
            *flag = static_cast<int32_t>(entry.flag);
            return true;
        }
    }
    return false;
}

}  // namespace user_camera_reader_detail

UserCameraReader* UserCameraReader::getInstance() {
    using user_camera_reader_detail::s_userCameraReader;
    if (s_userCameraReader == nullptr) s_userCameraReader = new (std::nothrow) UserCameraReader();
    return s_userCameraReader;
}

bolt::Ref* UserCameraReader::createInstance() {
    return getInstance();
}

std::pair<float, float> UserCameraReader::readClipPlane(const tinyxml2::XMLAttribute* attribute) {
    // Both planes start at 0, and each attribute replaces only its own half, so the order of the
    // attributes does not matter. A null first attribute gives (0, 0).
    std::pair<float, float> planes(0.0f, 0.0f);
    for (; attribute != nullptr; attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "ValueX") == 0)
            planes.first = xmlFloat(attribute->Value());
        else if (std::strcmp(attribute->Name(), "ValueY") == 0)
            planes.second = xmlFloat(attribute->Value());
    }
    return planes;
}

flatbuffers::Offset<flatbuffers::Table> UserCameraReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    Node3DReader* node3DReader = Node3DReader::getInstance();
    if (builder == nullptr || node3DReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The 3D options are complete in the builder before the camera table is started, since
    // FlatBuffers tables cannot be built inside one another.
    flatbuffers::Offset<SlbNode3DOptions> node3DOptions(
        node3DReader->createOptionsFromXml(element, builder).o);

    // The starting values here and below are what the table gets when the element is null or says
    // nothing about them: 60 for the field of view and planes at 1 and 1000.
    float fov = 60.0f;
    // Stays 0 when the flag attribute is absent or holds a name that cameraFlagOf does not know.
    int32_t cameraFlag = 0;
    std::pair<float, float> clip(1.0f, 1000.0f);
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (std::strcmp(a->Name(), "Fov") == 0)
                fov = xmlFloat(a->Value());
            else if (std::strcmp(a->Name(), "UserCameraFlagMode") == 0)
                user_camera_reader_detail::cameraFlagOf(a->Value(), &cameraFlag);
        }
        // A clip-plane element replaces both defaults at once. One with only ValueX="5" gives (5,
        // 0), not (5, 1000), because readClipPlane starts from zeros.
        if (const tinyxml2::XMLElement* plane = element->FirstChildElement("ClipPlane"))
            clip = readClipPlane(plane->FirstAttribute());
    }
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbUserCameraOptions(*builder, node3DOptions, fov, clip.first, clip.second, cameraFlag).o);
}

bool UserCameraReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbUserCameraOptions>(verifier, options);
}

void UserCameraReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbUserCameraOptions* table = optionsAs<SlbUserCameraOptions>(options);
    // A node that is not a camera skips the flag but still gets its 3D options below. The stored
    // 32-bit number is narrowed to the 16 bits the camera takes.
    if (auto* camera = dynamic_cast<bolt::Camera*>(node))
        camera->setCameraFlag(static_cast<unsigned short>(table->cameraFlag()));
    Node3DReader* node3DReader = Node3DReader::getInstance();
    const SlbNode3DOptions* node3DOptions = table->node3DOptions();
    if (node3DReader != nullptr && node3DOptions != nullptr)
        node3DReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(node3DOptions));
}

bolt::Node* UserCameraReader::createNodeWithOptions(const flatbuffers::Table* options) {
    if (options == nullptr) return nullptr;
    const SlbUserCameraOptions* table = optionsAs<SlbUserCameraOptions>(options);
    // The aspect ratio is not stored in the layout but taken from the window at this moment: 960
    // by 640 gives 1.5. Nothing here updates it if the window changes later.
    const bolt::Size& winSize = bolt::Director::getInstance()->getWinSize();
    // A window without height (nothing set up yet) gives a square projection instead of a division by 0.
    const float aspectRatio = winSize.height > 0.0f ? winSize.width / winSize.height : 1.0f;
    bolt::Camera* camera =
        bolt::Camera::createPerspective(table->fov(), aspectRatio, table->nearClip(), table->farClip());
    if (camera == nullptr) return nullptr;
    // Follows creation because the flag and the transform are properties of the finished camera.
    setPropsWithOptions(camera, options);
    return camera;
}

}  // namespace studio
