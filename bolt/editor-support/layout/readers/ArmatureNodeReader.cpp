/*
 * Turns an armature element of a layout project into an options table, and such a table back into
 * a running armature. On the writing side, createOptionsFromXml packs the node reader's common
 * options together with the file path, the animation name and two playback flags. On the loading
 * side, createNodeWithOptions makes the armature, has setPropsWithOptions load the data file and
 * set the animation going, and applies the common options last. Callers share one instance, made
 * on first request.
 */
#include "bolt/editor-support/layout/readers/ArmatureNodeReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ResourceReference.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"

// Named rather than anonymous: the library is built as unity files.
namespace armature_node_reader_detail {

// Constructed during static initialization from the class name and the function that hands out the
// instance; no code below refers to it.
const bolt::ObjectFactory::TypeInfo kArmatureNodeReaderTypeInfo("ArmatureNodeReader",
                                                                &ArmatureNodeReader::createInstance);

// Constant-initialized to null, so getInstance can be called even while other static objects are
// still being constructed.
ArmatureNodeReader* s_armatureNodeReader = nullptr;

std::string textOf(const flatbuffers::String* text) {
    return text != nullptr ? text->str() : std::string();
}

}  // namespace armature_node_reader_detail

ArmatureNodeReader* ArmatureNodeReader::getInstance() {
    using armature_node_reader_detail::s_armatureNodeReader;
    // A failed allocation leaves the pointer null instead of throwing, and the next call tries
    // again.
    if (s_armatureNodeReader == nullptr) s_armatureNodeReader = new (std::nothrow) ArmatureNodeReader();
    return s_armatureNodeReader;
}

bolt::Ref* ArmatureNodeReader::createInstance() {
    // Gives the shared instance, not a fresh one, and adds no reference for the caller.
    return getInstance();
}

std::string ArmatureNodeReader::getArmatureName(const std::string& fileName) {
    // For "hero/Knight.ExportJson" the dot is at 11 and the slash at 4, so start is 5, end is 11
    // and the result is "Knight". For "v1.2/hero" the dot at 2 lies before start 5, and the result
    // is "hero".
    const std::size_t dot = fileName.rfind('.');
    const std::size_t end = dot == std::string::npos ? fileName.size() : dot;
    const std::size_t backslash = fileName.rfind('\\');
    const std::size_t slash = fileName.rfind('/');
    // A missing separator counts as 0, so a bare file name starts at its first character. With
    // both kinds the later one wins: "a/b\c.json" gives 4 and 2, hence start 4.
    const std::size_t start = std::max(backslash == std::string::npos ? 0 : backslash + 1,
                                       slash == std::string::npos ? 0 : slash + 1);
    // A '.' before the last separator belongs to a folder: the name runs to the end.
    if (end < start) return fileName.substr(start);
    return fileName.substr(start, end - start);
}

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    studio::NodeReader* nodeReader = studio::NodeReader::getInstance();
    if (builder == nullptr || nodeReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // Built before the outer table is begun, because FlatBuffers cannot nest one table's
    // construction inside another's. The node reader returns an untyped offset, so its raw number
    // is rewrapped.
    const flatbuffers::Offset<studio::SlbWidgetOptions> nodeOptions(
        nodeReader->createOptionsFromXml(element, builder).o);

    // An element without these attributes means false for both, although a table without the
    // fields reads as true.
    bool loop = false;
    bool autoPlay = false;
    std::string animationName;
    std::string path;
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (std::strcmp(a->Name(), "IsLoop") == 0)
                loop = studio::xmlBool(a->Value());
            else if (std::strcmp(a->Name(), "IsAutoPlay") == 0)
                autoPlay = studio::xmlBool(a->Value());
            else if (std::strcmp(a->Name(), "CurrentAnimationName") == 0)
                animationName = a->Value();
        }
        // Each Path overwrites the one before, so the last wins; with none, an empty string is
        // stored.
        for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
                if (std::strcmp(a->Name(), "Path") == 0) path = a->Value();
            }
        }
    }

    const auto pathOffset = builder->CreateString(path);
    const auto fileData = studio::CreateSlbResourceItemData(*builder, 0, pathOffset);
    const auto nameOffset = builder->CreateString(animationName);
    // The table's defaults are true: a false value is stored, a true one left out.
    return flatbuffers::Offset<flatbuffers::Table>(
        studio::CreateSlbArmatureNodeOptions(*builder, nodeOptions, fileData, loop, autoPlay, nameOffset).o);
}

bool ArmatureNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // Checks against the same table type that the two loading methods read the options as.
    return studio::verifyOptionsAs<studio::SlbArmatureNodeOptions>(verifier, options);
}

void ArmatureNodeReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* armature = dynamic_cast<studio::Armature*>(node);
    if (armature == nullptr || options == nullptr) return;
    const auto* table = studio::optionsAs<studio::SlbArmatureNodeOptions>(options);
    const studio::SlbResourceItemData* fileData = table->fileData();
    const std::string path =
        armature_node_reader_detail::textOf(fileData != nullptr ? fileData->path() : nullptr);

    // Layout files arrive by hot update: a name that leads outside the file tree is as good as
    // missing.
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // Filled by resolveSceneFilePath. The loading steps use this resolved path, while the
    // existence test, the label and the armature's name use the path as the layout wrote it.
    std::string fullPath;
    if (!studio::resolveSceneFilePath(path, &fullPath) || fullPath.empty() || !files->isFileExist(path)) {
        studio::addMissingResourceLabel(armature, path);
        return;
    }

    // The folder goes to the end of the search paths, so that the sheets the data file names are
    // found beside it.
    const std::size_t slash = fullPath.rfind('/');
    // A resolved "/res/hero/Knight.ExportJson" adds "/res/hero", without the closing slash.
    files->addSearchPath(slash == std::string::npos ? fullPath : fullPath.substr(0, slash));
    // Has to come before init, which is given only a name and not the file that defines it.
    if (studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance())
        manager->addArmatureFileInfo(fullPath);
    // The name comes from the file name alone, so renaming a data file without renaming the
    // armature inside it breaks this lookup.
    armature->init(getArmatureName(path));

    studio::ArmatureAnimation* animation = armature->getAnimation();
    if (animation == nullptr) return;
    const std::string name = armature_node_reader_detail::textOf(table->currentAnimationName());
    // Absent auto-play and loop read as true.
    if (!table->isAutoPlay()) {
        // Parked at the first frame, with the movement's own length and loop.
        animation->play(name, -1, -1);
        // Takes a frame but no movement name, so play must have chosen the movement first.
        animation->gotoAndPause(0);
    } else {
        // Loop is passed outright as 1 or 0 here, overriding the movement's own setting that -1
        // would keep.
        animation->play(name, -1, table->isLoop() ? 1 : 0);
    }
}

bolt::Node* ArmatureNodeReader::createNodeWithOptions(const flatbuffers::Table* options) {
    studio::Armature* armature = studio::Armature::create();
    if (armature == nullptr) return nullptr;
    // Does nothing for null options, in which case the caller still gets a bare armature rather
    // than null.
    setPropsWithOptions(armature, options);
    studio::NodeReader* nodeReader = studio::NodeReader::getInstance();
    if (options == nullptr || nodeReader == nullptr) return armature;
    const studio::SlbWidgetOptions* nodeOptions =
        studio::optionsAs<studio::SlbArmatureNodeOptions>(options)->nodeOptions();
    // Also reached when the data file was missing, so the labelled armature still takes the common
    // options the layout gave it.
    if (nodeOptions != nullptr)
        nodeReader->setPropsWithOptions(armature, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    return armature;
}
