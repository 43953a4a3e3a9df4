// JSON layouts, the text form of a layout: one document with the sprite sheets to load, a node tree
// built by one loader per class name, and the layout's timeline (read by the timeline cache from the
// same text). Documents arrive by hot update: the text is bounded in size and nesting, and its tree,
// its node count and the nesting of layout files share the bounds of the binary form.

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>

#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0300.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/StudioLoaderBuild.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

// Named, not anonymous: the library is built in unity batches.
namespace studio_loader_json {

// The version value of documents whose children keep the positions they give.
const char* const kCurrentLayoutVersion = "3.x";

std::string textOr(const char* text, const char* fallback = "") {
    return text != nullptr ? text : fallback;
}

// The widget the object factory makes under that name, or null (a non-widget object it makes is
// left alone: factory objects are autoreleased or process-wide).
ui::Widget* factoryWidget(const std::string& className) {
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(className));
}

}  // namespace studio_loader_json

using namespace studio_loader_json;

Node* StudioLoader::createNodeFromJson(const std::string& filename) {
    std::string directory;
    if (_recordJsonPath) {
        const std::size_t slash = filename.rfind('/');
        if (slash != std::string::npos) directory = filename.substr(0, slash + 1);
    }
    studio::GUIReader::getInstance()->setFilePath(directory);
    _jsonPath = directory;
    return loadNodeWithFile(filename);
}

Node* StudioLoader::loadNodeWithFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathOrWarn("StudioLoader", filename);
    if (fullPath.empty()) return nullptr;
    // Refused before it is read: a file placing itself must not be read again at every level.
    if (!mayStartBuild(fullPath)) return nullptr;
    // A file larger than a layout may be is not read at all (the text is checked again once read).
    std::string content;
    if (files->getFileSize(fullPath) <= static_cast<long>(studio::GUIReader::kMaxLayoutSize))
        content = files->getStringFromFile(filename);
    else
        printLog("StudioLoader: %s is larger than a layout file may be; it is not read", fullPath.c_str());
    Node* node = buildJsonDocument(fullPath, content);
    studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(filename, content);
    return node;
}

Node* StudioLoader::loadNodeWithContent(const std::string& content) {
    return buildJsonDocument(std::string(), content);
}

Node* StudioLoader::buildJsonDocument(const std::string& fullPath, const std::string& content) {
    if (!mayStartBuild(fullPath)) return nullptr;
    BuildFrame frame;
    frame.fullPath = fullPath;
    BuildScope scope(*this, frame);

    // A text too large or too deeply nested for a layout reads as the empty document.
    rapidjson::Document document;
    // Two nesting levels a node: the bound lets through every tree the builder's depth bound does.
    static_assert(JsonText::kMaxLayoutNesting >= 2 * kMaxTreeDepth + 8, "every tree within the depth bound parses");
    if (content.size() <= studio::GUIReader::kMaxLayoutSize)
        JsonText::parse(&document, content, nullptr, JsonText::kMaxLayoutNesting);
    else
        printLog("StudioLoader: a JSON layout text is larger than a layout file may be; not built");

    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    _layoutVersion = textOr(json->getStringValue(document, "boltVersion"));

    const int sheets = json->getArrayCount(document, "textures", 0);
    if (sheets > static_cast<int>(kMaxSpriteSheets)) {
        printLog("StudioLoader: a JSON layout lists more than %u sprite sheets; not built", kMaxSpriteSheets);
        return nullptr;
    }
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (int i = 0; i < sheets; ++i) {
        const auto index = static_cast<unsigned>(i);
        const char* plist = json->getStringValueFromArray(document, "textures", index);
        if (plist == nullptr) continue;
        // Without its own image entry a sheet loads the image its property list names.
        const char* image = json->getStringValueFromArray(document, "texturesPng", index);
        if (image != nullptr)
            frames->addSpriteFramesWithFile(_jsonPath + plist, _jsonPath + image);
        else
            frames->addSpriteFramesWithFile(_jsonPath + plist);
    }
    // Registers the standard widget classes and their readers, which the widget loader creates by name.
    studio::GUIReader::getInstance();
    return buildJsonNode(json->getSubValue(document, "nodeTree"));
}

Node* StudioLoader::createNodeFromJsonValue(const rapidjson::Value& json) {
    if (currentBuild() != nullptr) return buildJsonNode(json);
    // Outside a document the node is a build of its own, with its own node budget.
    BuildFrame frame;
    BuildScope scope(*this, frame);
    studio::GUIReader::getInstance();
    return buildJsonNode(json);
}

StudioLoader::NodeLoader StudioLoader::findJsonNodeLoader(const std::string& className) const {
    // Looking a name up adds nothing: the names come from the document.
    const auto found = _jsonNodeLoaders.find(className);
    return found != _jsonNodeLoaders.end() ? found->second : NodeLoader();
}

Node* StudioLoader::buildJsonNode(const rapidjson::Value& json) {
    DepthScope depth(_treeDepth);
    if (!admitNode()) return nullptr;

    studio::JsonAccessor* accessor = studio::JsonAccessor::getInstance();
    const char* className = accessor->getStringValue(json, "classname");
    if (className == nullptr) return nullptr;
    const auto found = _jsonNodeLoaders.find(className);
    if (found == _jsonNodeLoaders.end() || !found->second) return nullptr;
    const rapidjson::Value& options = accessor->getSubValue(json, "options");
    Node* node = found->second(options);
    if (node == nullptr) return nullptr;

    const int components = accessor->getArrayCount(options, "components", 0);
    for (int i = 0; i < components; ++i) {
        // Components count against the node budget: each one is made before the node may refuse it.
        if (!admitNode()) break;
        const rapidjson::Value& entry =
            accessor->getSubValueFromArray(options, "components", static_cast<unsigned>(i));
        if (Component* component = createComponentFromJsonValue(entry)) node->addComponent(component);
    }

    const ChildSlots slots(node);
    auto* widget = dynamic_cast<ui::Widget*>(node);
    const bool shiftsWidgets = widget != nullptr && dynamic_cast<ui::Layout*>(node) == nullptr;
    const int children = accessor->getArrayCount(json, "children", 0);
    for (int i = 0; i < children; ++i) {
        Node* child =
            buildJsonNode(accessor->getSubValueFromArray(json, "children", static_cast<unsigned>(i)));
        if (child == nullptr) continue;
        const ChildSlots::Placed placed = slots.place(child);
        if (placed == ChildSlots::Placed::Refused) child->cleanup();
        if (placed != ChildSlots::Placed::Plain) continue;
        // Read at every child: a sub-graph file built meanwhile sets the version for the rest of
        // the document.
        if (shiftsWidgets && _layoutVersion != kCurrentLayoutVersion) {
            if (auto* childWidget = dynamic_cast<ui::Widget*>(child)) shiftLegacyPosition(widget, childWidget);
        }
        node->addChild(child);
    }
    return node;
}

void StudioLoader::shiftLegacyPosition(ui::Widget* parent, ui::Widget* child) {
    const Vec2& anchor = parent->getAnchorPoint();
    if (child->getPositionType() == ui::Widget::PositionMode::PERCENT) {
        const Vec2 percent = child->getPositionPercent();
        child->setPositionPercent(Vec2(percent.x + anchor.x, percent.y + anchor.y));
        const Vec2& inPoints = parent->getAnchorPointInPoints();
        const Vec2 position = child->getPosition();
        child->setPosition(Vec2(position.x + inPoints.x, position.y + inPoints.y));
        return;
    }
    const Size& size = parent->getContentSize();
    const Vec2 position = child->getPosition();
    child->setPosition(Vec2(position.x + size.width * anchor.x, position.y + size.height * anchor.y));
}

Component* StudioLoader::createComponentFromJsonValue(const rapidjson::Value& json) {
    const char* type = studio::JsonAccessor::getInstance()->getStringValue(json, "componentType");
    if (type == nullptr) return nullptr;
    const auto found = _jsonComponentLoaders.find(type);
    if (found == _jsonComponentLoaders.end() || !found->second) return nullptr;
    return found->second(json);
}

void StudioLoader::applyJsonNodeProperties(Node* node, const rapidjson::Value& options) {
    if (node == nullptr) return;
    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    const float x = json->getFloatValue(options, "x", 0.0f);
    const float y = json->getFloatValue(options, "y", 0.0f);
    const float scaleX = json->getFloatValue(options, "scaleX", 1.0f);
    const float scaleY = json->getFloatValue(options, "scaleY", 1.0f);
    const float rotation = json->getFloatValue(options, "rotation", 0.0f);
    const float rotationSkewX = json->getFloatValue(options, "rotationSkewX", 0.0f);
    const float rotationSkewY = json->getFloatValue(options, "rotationSkewY", 0.0f);
    const float skewX = json->getFloatValue(options, "skewX", 0.0f);
    const float skewY = json->getFloatValue(options, "skewY", 0.0f);
    const float anchorX = json->getFloatValue(options, "anchorPointX", 0.5f);
    const float anchorY = json->getFloatValue(options, "anchorPointY", 0.5f);
    const float width = json->getFloatValue(options, "width", 0.0f);
    const float height = json->getFloatValue(options, "height", 0.0f);
    const int zOrder = json->getIntValue(options, "ZOrder", 0);
    const bool visible = json->getBoolValue(options, "visible", false);
    // Colour and opacity keep the low byte of the number given.
    const auto opacity = static_cast<uint8_t>(json->getIntValue(options, "opacity", 255) & 0xFF);
    const auto red = static_cast<uint8_t>(json->getIntValue(options, "colorR", 255) & 0xFF);
    const auto green = static_cast<uint8_t>(json->getIntValue(options, "colorG", 255) & 0xFF);
    const auto blue = static_cast<uint8_t>(json->getIntValue(options, "colorB", 255) & 0xFF);
    const int tag = json->getIntValue(options, "tag", 0);
    const int actionTag = json->getIntValue(options, "actionTag", 0);

    if (x != 0.0f || y != 0.0f) node->setPosition(x, y);
    if (scaleX != 1.0f) node->setScaleX(scaleX);
    if (scaleY != 1.0f) node->setScaleY(scaleY);
    if (rotation != 0.0f) node->setRotation(rotation);
    if (rotationSkewX != 0.0f) node->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0.0f) node->setRotationSkewY(rotationSkewY);
    if (skewX != 0.0f) node->setSkewX(skewX);
    if (skewY != 0.0f) node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
    if (width != 0.0f || height != 0.0f) node->setContentSize(Size(width, height));
    if (zOrder != 0) node->setLocalZOrder(zOrder);
    if (!visible) node->setVisible(false);
    if (opacity != 255) node->setOpacity(opacity);
    if (red != 255 || green != 255 || blue != 255) node->setColor(Color3B(red, green, blue));
    node->setTag(tag);
    node->setUserObject(studio::timeline::ActionTimelineData::create(actionTag));
}

Node* StudioLoader::loadJsonSimpleNode(const rapidjson::Value& options) {
    Node* node = Node::create();
    applyJsonNodeProperties(node, options);
    return node;
}

Node* StudioLoader::loadJsonSubGraph(const rapidjson::Value& options) {
    // The name is used as it is, not under the document's folder.
    const std::string fileName = textOr(studio::JsonAccessor::getInstance()->getStringValue(options, "fileName"));
    Node* node = fileName.empty() ? Node::create() : createNode(fileName);
    if (node == nullptr) return nullptr;
    applyJsonNodeProperties(node, options);
    return node;
}

Node* StudioLoader::loadJsonSprite(const rapidjson::Value& options) {
    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    const char* fileName = json->getStringValue(options, "fileName");
    Sprite* sprite = nullptr;
    if (fileName != nullptr) {
        // A frame of the loaded sprite sheets first, then an image beside the document.
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName))
            sprite = Sprite::createWithSpriteFrame(frame);
        else
            sprite = Sprite::create(_jsonPath + fileName);
    }
    if (sprite == nullptr) sprite = Sprite::create();
    if (sprite == nullptr) return nullptr;
    applyJsonNodeProperties(sprite, options);
    if (json->getBoolValue(options, "flipX", false)) sprite->setFlippedX(true);
    if (json->getBoolValue(options, "flipY", false)) sprite->setFlippedY(true);
    return sprite;
}

// A particle list named as it is (not under the document's folder), kept inside the bundle or
// update folder, with the particle count the layout asks for (0 too).
Node* StudioLoader::loadJsonParticle(const rapidjson::Value& options) {
    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    const std::string plistFile = textOr(json->getStringValue(options, "plistFile"));
    if (!isNameInsideFileTree(plistFile)) return nullptr;
    ParticleSystemQuad* particles = ParticleSystemQuad::create(plistFile);
    if (particles == nullptr) return nullptr;
    particles->setTotalParticles(json->getIntValue(options, "particleNum", 0));
    applyJsonNodeProperties(particles, options);
    return particles;
}

// A map file, or else a map's text with the folder its files lie in; the names stay inside the
// bundle or update folder. The common properties are not applied to tile maps.
Node* StudioLoader::loadJsonTMXTiledMap(const rapidjson::Value& options) {
    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    const std::string tmxFile = textOr(json->getStringValue(options, "tmxFile"));
    if (!tmxFile.empty()) return isNameInsideFileTree(tmxFile) ? TMXTiledMap::create(tmxFile) : nullptr;
    const std::string tmxString = textOr(json->getStringValue(options, "tmxString"));
    const std::string resourcePath = textOr(json->getStringValue(options, "resourcePath"));
    if (tmxString.empty() || resourcePath.empty() || !isNameInsideFileTree(resourcePath)) return nullptr;
    return TMXTiledMap::createWithXML(tmxString, resourcePath);
}

Node* StudioLoader::loadJsonWidget(const rapidjson::Value& options) {
    studio::JsonAccessor* json = studio::JsonAccessor::getInstance();
    const char* classNameText = json->getStringValue(options, "classname");
    if (classNameText == nullptr) return nullptr;
    const std::string className = classNameText;

    // One property reader per widget, as the older layout files use it for one read.
    std::unique_ptr<studio::WidgetPropertiesReader0300, void (*)(studio::WidgetPropertiesReader0300*)> properties(
        new studio::WidgetPropertiesReader0300(), [](studio::WidgetPropertiesReader0300* r) { r->release(); });
    ui::Widget* widget = nullptr;
    if (isWidgetClassName(className)) {
        widget = studio::WidgetPropertiesReader::createWidgetByClassName(className);
        studio::WidgetReaderProtocol* reader = studio::WidgetPropertiesReader::createReaderByName(
            studio::WidgetPropertiesReader::getReaderNameForClass(className));
        if (widget != nullptr && reader != nullptr) properties->applyReaderJson(reader, widget, options);
    } else {
        // A custom class: the reader of its nearest standard class applies the common keys, the
        // parse callback registered for the class its "customProperty" JSON.
        widget = factoryWidget(className);
        studio::WidgetReaderProtocol* reader =
            widget != nullptr ? studio::WidgetPropertiesReader::createReaderByName(getReaderNameForWidget(widget))
                              : nullptr;
        if (reader != nullptr) {
            properties->applyReaderJson(reader, widget, options);
            // A text that is not JSON reaches the callback as the empty document.
            rapidjson::Document custom;
            const rapidjson::Value& text = json->getSubValue(options, "customProperty");
            if (text.IsString()) JsonText::parse(&custom, text.GetString(), text.GetStringLength());
            properties->applyCustomJson(className, widget, custom);
        }
    }
    if (widget == nullptr) return nullptr;

    const float rotationSkewX = json->getFloatValue(options, "rotationSkewX", 0.0f);
    const float rotationSkewY = json->getFloatValue(options, "rotationSkewY", 0.0f);
    const float skewX = json->getFloatValue(options, "skewX", 0.0f);
    const float skewY = json->getFloatValue(options, "skewY", 0.0f);
    if (rotationSkewX != 0.0f) widget->setRotationSkewX(rotationSkewX);
    if (rotationSkewY != 0.0f) widget->setRotationSkewY(rotationSkewY);
    if (skewX != 0.0f) widget->setSkewX(skewX);
    if (skewY != 0.0f) widget->setSkewY(skewY);
    widget->setUserObject(studio::timeline::ActionTimelineData::create(json->getIntValue(options, "actionTag", 0)));
    return widget;
}

Component* StudioLoader::loadJsonComAudio(const rapidjson::Value& json) {
    studio::JsonAccessor* accessor = studio::JsonAccessor::getInstance();
    studio::ComAudio* audio = studio::ComAudio::create();
    if (audio == nullptr) return nullptr;
    audio->setName(textOr(accessor->getStringValue(json, "componentName")));
    audio->setEnabled(accessor->getBoolValue(json, "componentEnabled", false));
    if (const char* file = accessor->getStringValue(json, "comAudioFilePath")) audio->setFile(file);
    audio->setLoop(accessor->getBoolValue(json, "comAudioloop", false));
    return audio;
}

bool StudioLoader::isCustomWidget(const std::string& className) {
    return factoryWidget(className) != nullptr;
}

std::string StudioLoader::getReaderNameForWidget(const ui::Widget* widget) {
    return studio::WidgetPropertiesReader::getReaderNameForWidget(widget);
}

}  // namespace bolt
