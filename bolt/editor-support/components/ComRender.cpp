#include "bolt/editor-support/components/ComRender.h"

#include <new>

#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace com_render_detail {

const bolt::ObjectFactory::TypeInfo kComRenderTypeInfo("ComRender", &ComRender::createInstance);

// Where the file data sits in a binary component's child array.
constexpr int kFileDataPosition = 4;

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Particle systems and armatures have no node classes in this program yet: their entries make no
// node, and say so once each.
bolt::Node* unavailable(const std::string& className, const std::string& path) {
    bolt::printLog("ComRender: %s nodes are not available; %s is not shown", className.c_str(), path.c_str());
    return nullptr;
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
    if (_render) _render->release();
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

void ComRender::setNode(bolt::Node* node) {
    if (node) node->retain();
    if (_render) _render->release();
    _render = node;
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
        node = createFromFile(entry, path);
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

bolt::Node* ComRender::createFromFile(const ComponentFileData& entry, const std::string& path) const {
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
    if ((className == "BTParticleSystemQuad" && contains(path, ".plist")) ||
        (className == "BTArmature" && (json || binary))) {
        return com_render_detail::unavailable(className, path);
    }
    return nullptr;
}

}  // namespace studio
