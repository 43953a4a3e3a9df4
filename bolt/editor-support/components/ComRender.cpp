#include "bolt/editor-support/components/ComRender.h"

#include <rapidjson/document.h>

#include <new>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace com_render_detail {

const bolt::ObjectFactory::TypeInfo kComRenderTypeInfo("ComRender", &ComRender::createInstance);

// Where the file data and an armature's action to play sit in a binary component's child array.
constexpr int kFileDataPosition = 4;
constexpr int kActionNamePosition = 6;

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The bytes of an armature file, or empty when there are none or more than a data file may have.
std::string armatureFileBytes(const std::string& path) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const long size = files->getFileSize(path);
    if (size <= 0 || static_cast<unsigned long>(size) > DataReaderHelper::kMaxFileBytes) return std::string();
    bolt::Data data = files->getDataFromFile(path);
    if (data.isNull() || static_cast<unsigned long>(data.getSize()) > DataReaderHelper::kMaxFileBytes)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

// The name of the first armature a JSON armature file describes: "name" of the first element of
// "armature_data". A file that does not parse is logged.
bool jsonArmatureName(const std::string& path, std::string* name) {
    rapidjson::Document document;
    if (!bolt::JsonText::parse(&document, armatureFileBytes(path))) {
        bolt::printLog("read json file[%s] error!\n", path.c_str());
        return false;
    }
    JsonAccessor* json = JsonAccessor::getInstance();
    const rapidjson::Value& armatures = json->getSubValue(document, "armature_data");
    if (!armatures.IsArray() || armatures.Empty()) return false;
    const char* first = json->getStringValue(armatures[0], "name");
    if (first == nullptr) return false;
    *name = first;
    return true;
}

// The same from a binary-JSON armature file: the first "name" with a value among the members of
// the first element of a root member "armature_data".
bool binaryArmatureName(const std::string& path, std::string* name) {
    std::string bytes = armatureFileBytes(path);
    if (bytes.empty()) return false;
    BJsonLoader loader;
    if (!loader.loadBinaryData(&bytes[0], bytes.size())) return false;
    stExpBJsonNode* root = loader.getRootNode();
    if (root == nullptr || root->getChildCount() == 0) return false;
    stExpBJsonNode* members = root->getChildren(&loader);
    for (int i = 0; i < root->getChildCount(); ++i) {
        const char* key = members[i].getKeyName(&loader);
        if (key == nullptr || std::string(key) != "armature_data" || members[i].getChildCount() == 0) continue;
        stExpBJsonNode& armature = members[i].getChildren(&loader)[0];
        stExpBJsonNode* entries = armature.getChildren(&loader);
        for (int j = 0; j < armature.getChildCount(); ++j) {
            const char* entryKey = entries[j].getKeyName(&loader);
            const char* value = entries[j].getValueText(&loader);
            if (entryKey == nullptr || std::string(entryKey) != "name" || value == nullptr) continue;
            *name = value;
            return true;
        }
    }
    return false;
}

// The action an armature entry asks to be played ("selectedactionname", binary position 6).
std::string actionToPlay(const ComponentSource& source) {
    const char* action = source.isBinary()
                             ? source.binaryText(kActionNamePosition)
                             : JsonAccessor::getInstance()->getStringValue(*source.json, "selectedactionname");
    return action != nullptr ? action : std::string();
}

}  // namespace com_render_detail

ComRender* ComRender::create() {
    auto* component = new (std::nothrow) ComRender();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

ComRender* ComRender::create(bolt::Node* node, const std::string& name) {
    ComRender* component = create();
    if (!component) return nullptr;
    component->setNode(node);
    component->setName(name);
    return component;
}

bolt::Ref* ComRender::createInstance() {
    return create();
}

ComRender::~ComRender() {
    bolt::HoldLinks::replace(this, _render, static_cast<bolt::Node*>(nullptr), bolt::HoldLinks::Link::Keeps);
}

bool ComRender::init() {
    setName("BTComRender");
    return true;
}

void ComRender::onEnter() {
    if (_owner && _render) _owner->addChild(_render);
}

void ComRender::onExit() {
    if (_owner && _render) _owner->removeChild(_render, true);
}

// Any node is kept: one that holds the component's node (an ancestor of it) is a cycle the
// warning names, and the node's tree refuses it as a child when the component enters.
void ComRender::setNode(bolt::Node* node) {
    if (node == _render) return;
    bolt::HoldLinks::take(this, _render, node, bolt::HoldLinks::Link::Keeps, "ComRender::setNode");
}

bool ComRender::readComponentData(void* data) {
    return serialize(static_cast<const ComponentSource*>(data));
}

// The entry names a file, or a frame of a sprite sheet, and the class says what to make of it.
// Scene data that names no usable file, or one outside the search paths, makes no node.
bool ComRender::serialize(const ComponentSource* source) {
    if (!source) return false;
    ComponentFileData entry;
    if (!source->readFileData(com_render_detail::kFileDataPosition, &entry)) return false;
    if (!entry.hasPath && !entry.hasPlistFile) return false;
    setName(entry.componentName());

    std::string path;
    std::string plistPath;
    if (!resolveSceneFilePath(entry.path, &path) || !resolveSceneFilePath(entry.plistFile, &plistPath)) {
        return false;
    }
    bolt::Node* node = nullptr;
    if (entry.resourceType == 1) {
        node = createSprite(entry, plistPath);
    } else if (entry.resourceType == 0) {
        node = createFromFile(entry, path, *source);
    }
    if (!node) return false;
    setNode(node);
    return true;
}

// A frame of a sprite sheet: the sheet (its texture the list's name with ".png" for ".plist") is
// loaded, and the entry's path is the frame's name. The name is a key of the sheet, not a file: it
// is used as written, since the search paths find no file by that name.
bolt::Node* ComRender::createSprite(const ComponentFileData& entry, const std::string& plistPath) const {
    if (entry.className != "BTSprite") return nullptr;
    const std::size_t plist = plistPath.find(".plist");
    if (plist == std::string::npos) return nullptr;
    const std::string texturePath = plistPath.substr(0, plist) + ".png";
    bolt::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texturePath);
    return bolt::Sprite::createWithSpriteFrameName(entry.path);
}

bolt::Node* ComRender::createFromFile(const ComponentFileData& entry, const std::string& path,
                                      const ComponentSource& source) const {
    using com_render_detail::contains;
    const std::string& className = entry.className;
    const std::string extension = sceneFileExtension(path);
    const bool json = extension == ".JSON" || extension == ".EXPORTJSON";
    const bool binary = extension == ".SLB";
    if (className == "BTSprite") {
        if (!contains(path, ".png") && !contains(path, ".pvr.btz")) return nullptr;
        return bolt::Sprite::create(path);
    }
    if (className == "GUIComponent") {
        if (json) return GUIReader::getInstance()->widgetFromJsonFile(path);
        if (binary) return GUIReader::getInstance()->widgetFromBinaryFile(path);
        return nullptr;
    }
    if (className == "BTTMXTiledMap") {
        if (!contains(path, ".tmx")) return nullptr;
        return bolt::TMXTiledMap::create(path);
    }
    if (className == "BTArmature") return createArmature(path, json, binary, source);
    if (className == "BTParticleSystemQuad") {
        if (!contains(path, ".plist")) return nullptr;
        bolt::ParticleSystemQuad* particles = bolt::ParticleSystemQuad::create(path);
        // The emitter sits on its game object.
        if (particles != nullptr) particles->setPosition(0.0f, 0.0f);
        return particles;
    }
    return nullptr;
}

// The armature the file names first, its data loaded through the data manager, playing the action
// the entry asks for.
bolt::Node* ComRender::createArmature(const std::string& path, bool json, bool binary,
                                      const ComponentSource& source) const {
    std::string name;
    if (json ? !com_render_detail::jsonArmatureName(path, &name)
             : !binary || !com_render_detail::binaryArmatureName(path, &name)) {
        return nullptr;
    }
    ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    Armature* armature = Armature::create(name);
    if (armature == nullptr) return nullptr;
    const std::string action = com_render_detail::actionToPlay(source);
    if (!action.empty() && armature->getAnimation() != nullptr) armature->getAnimation()->play(action, -1, -1);
    return armature;
}

}  // namespace studio
