/*
 * Converts and applies the options of a 3D model node: which model file it shows, whether its
 * animation loops, its tint and its 3D transform. Creation picks the sprite from the model path
 * and then runs the same property step that an existing node would get. The transform and the
 * common options are delegated to the 3D node reader in both directions, so this code adds only
 * the model, animation and colour parts. Tables are expected to have passed verifyOptions before
 * either applying method reads them.
 */
#include "bolt/editor-support/layout/readers/Sprite3DReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/3d/animation/Animate3D.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/editor-support/layout/readers/Node3DReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/actions/Repeat.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace sprite3d_reader_detail {

const bolt::ObjectFactory::TypeInfo kSprite3DReaderTypeInfo("Sprite3DReader", &Sprite3DReader::createInstance);

Sprite3DReader* s_sprite3DReader = nullptr;

// The model file named by the options; empty when there is none.
std::string modelPathOf(const SlbSprite3DOptions* table) {
    // Both the resource table and its path are optional in FlatBuffers, so each is tested before
    // use.
    const SlbResourceData* file = table->fileData();
    if (file == nullptr || file->path() == nullptr) return std::string();
    return file->path()->str();
}

bool modelFileExists(const std::string& path) {
    // The empty test comes first, so the file system is not asked about a model that was never
    // named.
    return !path.empty() && bolt::FileUtils::getInstance()->isFileExist(path);
}

}  // namespace sprite3d_reader_detail

Sprite3DReader* Sprite3DReader::getInstance() {
    using sprite3d_reader_detail::s_sprite3DReader;
    if (s_sprite3DReader == nullptr) s_sprite3DReader = new (std::nothrow) Sprite3DReader();
    return s_sprite3DReader;
}

bolt::Ref* Sprite3DReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> Sprite3DReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    Node3DReader* node3DReader = Node3DReader::getInstance();
    if (builder == nullptr || node3DReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // Finished before the sprite's own table is started, as FlatBuffers requires of sub-tables.
    flatbuffers::Offset<SlbNode3DOptions> node3DOptions(node3DReader->createOptionsFromXml(element, builder).o);

    bool runAction = false;
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (std::strcmp(a->Name(), "RunAction3D") == 0) {
                // Only the exact text "True" switches the animation on; "true" or "1" leaves it
                // off.
                runAction = std::strcmp(a->Value(), "True") == 0;
                break;
            }
        }
    }
    // Also a sub-table, so it too is complete before CreateSlbSprite3DOptions begins.
    auto fileData = Node3DReader::createFileDataFromXml(element, builder);
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbSprite3DOptions(*builder, node3DOptions, fileData, runAction).o);
}

bool Sprite3DReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbSprite3DOptions>(verifier, options);
}

void Sprite3DReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbSprite3DOptions* table = optionsAs<SlbSprite3DOptions>(options);
    const std::string path = sprite3d_reader_detail::modelPathOf(table);
    // The animation is read from the model file itself, so a missing file means no action. A file
    // without a usable animation is skipped the same way, and the remaining properties are still
    // applied.
    if (table->runAction() && sprite3d_reader_detail::modelFileExists(path)) {
        if (bolt::Animation3D* animation = bolt::Animation3D::create(path)) {
            if (bolt::Animate3D* animate = bolt::Animate3D::create(animation))
                node->runAction(bolt::RepeatForever::create(animate));
        }
    }
    const SlbNode3DOptions* node3DOptions = table->node3DOptions();
    if (node3DOptions != nullptr && node3DOptions->nodeOptions() != nullptr) {
        // Opaque white (255, 255, 255, 255) counts as "not set" and changes nothing. A colour of
        // a=128 with white channels sets the opacity to 128 and leaves the tint alone.
        if (const SlbColor* color = node3DOptions->nodeOptions()->color()) {
            if (color->a() != 255) node->setOpacity(color->a());
            if (color->r() != 255 || color->g() != 255 || color->b() != 255)
                node->setColor(bolt::Color3B(color->r(), color->g(), color->b()));
        }
    }
    // Runs after the colour step, so where the 3D node reader sets the same property, its value is
    // the one that stays.
    Node3DReader* node3DReader = Node3DReader::getInstance();
    if (node3DReader != nullptr && node3DOptions != nullptr)
        node3DReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(node3DOptions));
}

bolt::Node* Sprite3DReader::createNodeWithOptions(const flatbuffers::Table* options) {
    if (options == nullptr) return nullptr;
    const std::string path = sprite3d_reader_detail::modelPathOf(optionsAs<SlbSprite3DOptions>(options));
    // setPropsWithOptions repeats the file test, so the empty sprite made for a missing file gets
    // no animation but keeps its transform and common options.
    bolt::Sprite3D* sprite = sprite3d_reader_detail::modelFileExists(path) ? bolt::Sprite3D::create(path)
                                                                          : bolt::Sprite3D::create();
    if (sprite == nullptr) return nullptr;
    setPropsWithOptions(sprite, options);
    return sprite;
}

}  // namespace studio
