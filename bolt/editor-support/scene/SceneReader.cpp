#include "bolt/editor-support/scene/SceneReader.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>

#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/components/SceneComponents.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Utils.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace scene_reader_detail {

SceneReader* s_sceneReader = nullptr;

// Positions in the binary form. A root has at least 16 children and a game object at least 14;
// anything shorter is not a scene of this format.
constexpr int kRootChildren = 16;
constexpr int kRootGameObjects = 11;
constexpr int kRootComponents = 15;
constexpr int kObjectChildren = 14;
constexpr int kObjectClassName = 1;
constexpr int kObjectGameObjects = 12;
constexpr int kObjectComponents = 13;
constexpr int kEntryClassName = 1;
constexpr int kObjectType = 3;

// The editor's class names and the component classes they make; any other makes nothing.
const char* componentClassFor(const char* editorClass) {
    static const struct {
        const char* editor;
        const char* component;
    } kClasses[] = {
        {"BTSprite", "ComRender"},         {"BTTMXTiledMap", "ComRender"},  {"BTParticleSystemQuad", "ComRender"},
        {"BTArmature", "ComRender"},       {"GUIComponent", "ComRender"},   {"BTComAudio", "ComAudio"},
        {"BTBackgroundAudio", "ComAudio"}, {"BTComController", "ComController"},
        {"BTComAttribute", "ComAttribute"}, {"BTScene", "Scene"},
    };
    if (editorClass == nullptr) return nullptr;
    for (const auto& entry : kClasses)
        if (std::strcmp(editorClass, entry.editor) == 0) return entry.component;
    return nullptr;
}

bolt::Component* createComponent(const char* editorClass) {
    const char* className = componentClassFor(editorClass);
    if (className == nullptr) return nullptr;
    return dynamic_cast<bolt::Component*>(bolt::ObjectFactory::getInstance()->createObject(className));
}

bool isKey(BJsonLoader* loader, stExpBJsonNode& node, const char* key) {
    return std::strcmp(node.getKeyName(loader), key) == 0;
}

// One child of a binary game object, applied when its key is a node property.
void applyBinaryProperty(bolt::Node* node, BJsonLoader* loader, stExpBJsonNode& child) {
    const char* key = child.getKeyName(loader);
    const char* text = child.getValueText(loader);
    if (std::strcmp(key, "x") == 0) {
        node->setPositionX(static_cast<float>(bolt::utils::stringToDouble(text)));
    } else if (std::strcmp(key, "y") == 0) {
        node->setPositionY(static_cast<float>(bolt::utils::stringToDouble(text)));
    } else if (std::strcmp(key, "visible") == 0) {
        node->setVisible(xmlInt(text) != 0);
    } else if (std::strcmp(key, "objecttag") == 0) {
        node->setTag(static_cast<int>(xmlInt(text)));
    } else if (std::strcmp(key, "zorder") == 0) {
        node->setLocalZOrder(static_cast<int>(xmlInt(text)));
    } else if (std::strcmp(key, "scalex") == 0) {
        node->setScaleX(static_cast<float>(bolt::utils::stringToDouble(text)));
    } else if (std::strcmp(key, "scaley") == 0) {
        node->setScaleY(static_cast<float>(std::atof(text)));
    } else if (std::strcmp(key, "rotation") == 0) {
        node->setRotation(static_cast<float>(bolt::utils::stringToDouble(text)));
    } else if (std::strcmp(key, "name") == 0) {
        node->setName(text);
    }
}

void applyJsonProperties(bolt::Node* node, const rapidjson::Value& object) {
    JsonAccessor* json = JsonAccessor::getInstance();
    node->setPosition(json->getFloatValue(object, "x"), json->getFloatValue(object, "y"));
    node->setVisible(json->getIntValue(object, "visible", 1) != 0);
    node->setTag(json->getIntValue(object, "objecttag", -1));
    node->setLocalZOrder(json->getIntValue(object, "zorder"));
    node->setScaleX(json->getFloatValue(object, "scalex", 1.0f));
    node->setScaleY(json->getFloatValue(object, "scaley", 1.0f));
    node->setRotation(json->getFloatValue(object, "rotation"));
    const char* name = json->getStringValue(object, "name");
    node->setName(name ? name : "");
}

// The full path of a scene file below the search paths (the bundle and the update folder), or ""
// with one log line: a missing file, an absolute name, a ".." climb, or a file larger than a scene
// may be.
std::string resolveSceneFile(const std::string& fileName) {
    std::string fullPath;
    if (!resolveSceneFilePath(fileName, &fullPath)) {
        bolt::printLog("SceneReader: [%s] is not a file of the bundle or the update folder; it is not read",
                       fileName.c_str());
        return std::string();
    }
    if (fullPath.empty()) {
        bolt::FileUtils::getInstance()->warnFileNotFound("SceneReader", fileName);
        return fullPath;
    }
    const long size = bolt::FileUtils::getInstance()->getFileSize(fullPath);
    if (size < 0 || static_cast<unsigned long>(size) > SceneReader::kMaxSceneFileSize) {
        bolt::printLog("SceneReader: [%s] is larger than a scene file may be; it is not read", fileName.c_str());
        return std::string();
    }
    return fullPath;
}

bolt::Node* findByTag(bolt::Node* node, int tag) {
    for (bolt::Node* child : node->getChildren()) {
        if (child->getTag() == tag) return child;
        if (bolt::Node* found = findByTag(child, tag)) return found;
    }
    return nullptr;
}

}  // namespace scene_reader_detail

using namespace scene_reader_detail;

// One createNodeWithSceneFile: its mode and what it has made so far. A callback may start another
// read, which has its own.
struct SceneReader::Read {
    AttachComponentType attachComponent = NEW_EMPTY_NODE;
    BJsonLoader* loader = nullptr;
    int objects = 0;
    bool refused = false;

    // False, once and with one log line, past the bounds: the read gives null.
    bool admit(int depth) {
        if (!refused && (depth > kMaxGameObjectDepth || ++objects > kMaxObjectsPerRead)) {
            bolt::printLog("SceneReader: the scene nests deeper than %d game objects or holds more than %d "
                           "objects; it is not read",
                           kMaxGameObjectDepth, kMaxObjectsPerRead);
            refused = true;
        }
        return !refused;
    }
};

// The components of one game object: the kept ones in file order, and the render component.
struct SceneReader::Components {
    bolt::Vector<bolt::Component*> kept;
    bolt::Vector<ComRender*> render;  // the last one read, or empty

    void add(bolt::Component* component) {
        if (auto* renderComponent = dynamic_cast<ComRender*>(component)) {
            render.clear();
            render.pushBack(renderComponent);
        } else {
            kept.pushBack(component);
        }
    }
    ComRender* renderComponent() const { return render.empty() ? nullptr : render.at(0); }
};

SceneReader::SceneReader() {
    // Static registrations in a static library vanish when nothing references their object file:
    // registering the component classes here is what makes the lookups by name reliable.
    registerSceneComponents();
}

SceneReader::~SceneReader() {
    setSceneNode(nullptr);
    bolt::forgetScriptHandles(this);
}

// Held, so that getNodeByTag never walks a scene that the frame's end has freed.
void SceneReader::setSceneNode(bolt::Node* node) {
    if (node) node->retain();
    if (_sceneNode) _sceneNode->release();
    _sceneNode = node;
}

SceneReader* SceneReader::getInstance() {
    if (s_sceneReader == nullptr) s_sceneReader = new SceneReader();
    return s_sceneReader;
}

void SceneReader::destroyInstance() {
    // From a callback of a read in progress: everything goes once that read has finished.
    if (s_sceneReader != nullptr && s_sceneReader->_reading > 0) {
        s_sceneReader->_destroyRequested = true;
        return;
    }
    JsonAccessor::destroyInstance();
    TriggerMng::destroyInstance();
    SimpleSound::SimpleAudioEngine::end();
    delete s_sceneReader;
    s_sceneReader = nullptr;
}

const char* SceneReader::sceneReaderVersion() {
    return "1.0.0.0";
}

void SceneReader::setTarget(const ComponentCallback& callback) {
    _callback = callback;
}

bolt::Node* SceneReader::getNodeByTag(int tag) {
    if (_sceneNode == nullptr) return nullptr;
    if (_sceneNode->getTag() == tag) return _sceneNode;
    return findByTag(_sceneNode, tag);
}

bolt::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
    setSceneNode(nullptr);
    const std::string extension = sceneFileExtension(fileName);
    if (extension != ".JSON" && extension != ".SLB") {
        bolt::printLog("read file [%s] error!\n", fileName.c_str());
        return nullptr;
    }
    const std::string fullPath = resolveSceneFile(fileName);
    if (fullPath.empty()) return nullptr;

    ++_reading;
    bolt::Node* root =
        extension == ".JSON" ? readJson(fullPath, attachComponent) : readBinary(fullPath, attachComponent);
    --_reading;
    if (_destroyRequested && _reading == 0) destroyInstance();
    return root;
}

bolt::Node* SceneReader::readJson(const std::string& fullPath, AttachComponentType attachComponent) {
    const std::string content = bolt::FileUtils::getInstance()->getStringFromFile(fullPath);
    rapidjson::Document document;
    std::string error;
    // Bounded nesting: building the tree and writing the triggers' text recurse once per level.
    if (!bolt::JsonText::parse(&document, content, &error)) {
        if (!content.empty()) bolt::printLog("SceneReader: [%s] is not read: %s", fullPath.c_str(), error.c_str());
        return nullptr;
    }
    Read read;
    read.attachComponent = attachComponent;
    bolt::Node* root = buildJsonObject(read, document, nullptr, 0);
    if (read.refused) return nullptr;
    setSceneNode(root);
    TriggerMng::getInstance()->parse(document);
    return root;
}

bolt::Node* SceneReader::readBinary(const std::string& fullPath, AttachComponentType attachComponent) {
    bolt::Data data = bolt::FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) return nullptr;
    BJsonLoader loader;
    if (!loader.loadBinaryData(reinterpret_cast<char*>(data.getBytes()), data.getSize())) return nullptr;
    stExpBJsonNode* rootObject = loader.getRootNode();
    if (rootObject->getValueType(&loader) != kObjectType || rootObject->getChildCount() < kRootChildren)
        return nullptr;
    stExpBJsonNode* children = rootObject->getChildren(&loader);
    const int count = rootObject->getChildCount();

    Read read;
    read.attachComponent = attachComponent;
    read.loader = &loader;
    read.admit(0);
    bolt::Node* root = bolt::Node::create();
    Components found;
    if (isKey(&loader, children[kRootComponents], "components"))
        readBinaryComponents(read, children[kRootComponents], found);
    // The root is the scene itself: a render component of it is not used.
    for (int i = 0; i < count; ++i) applyBinaryProperty(root, &loader, children[i]);
    for (bolt::Component* component : found.kept) root->addComponent(component);

    stExpBJsonNode& objects = children[kRootGameObjects];
    stExpBJsonNode* entries = objects.getChildren(&loader);
    for (int i = 0; i < objects.getChildCount() && !read.refused; ++i) buildBinaryObject(read, entries[i], root, 1);
    if (read.refused) return nullptr;
    setSceneNode(root);
    TriggerMng::getInstance()->parse(&loader, children, count);
    return root;
}

bolt::Node* SceneReader::buildJsonObject(Read& read, const rapidjson::Value& object, bolt::Node* parent, int depth) {
    JsonAccessor* json = JsonAccessor::getInstance();
    const char* className = json->getStringValue(object, "classname");
    if (className == nullptr || std::strcmp(className, "BTNode") != 0) return nullptr;
    if (!read.admit(depth)) return nullptr;

    Components found;
    const rapidjson::Value& components = json->getSubValue(object, "components");
    if (components.IsArray()) {
        for (const rapidjson::Value& entry : components.GetArray()) {
            if (entry.IsNull() || read.refused) break;
            readJsonComponent(read, entry, found);
        }
    }
    bolt::Node* node = nullptr;
    if (parent == nullptr) {
        // The root is the scene itself: a render component of it is not used.
        node = bolt::Node::create();
        applyJsonProperties(node, object);
        for (bolt::Component* component : found.kept) node->addComponent(component);
    } else {
        node = placeGameObject(read, parent, found);
        applyJsonProperties(node, object);
        for (bolt::Component* component : found.kept) node->addComponent(component);
    }

    const rapidjson::Value& children = json->getSubValue(object, "gameobjects");
    if (children.IsArray()) {
        for (const rapidjson::Value& child : children.GetArray()) {
            if (child.IsNull() || read.refused) break;
            buildJsonObject(read, child, node, depth + 1);
        }
    }
    const rapidjson::Value& canvas = json->getSubValue(object, "CanvasSize");
    if (!canvas.IsNull())
        node->setContentSize(
            bolt::Size(json->getIntValue(canvas, "_width"), json->getIntValue(canvas, "_height")));
    return node;
}

bolt::Node* SceneReader::buildBinaryObject(Read& read, stExpBJsonNode& object, bolt::Node* parent, int depth) {
    BJsonLoader* loader = read.loader;
    if (object.getChildCount() < kObjectChildren) return nullptr;
    stExpBJsonNode* children = object.getChildren(loader);
    stExpBJsonNode& className = children[kObjectClassName];
    if (!isKey(loader, className, "classname") || std::strcmp(className.getValueText(loader), "BTNode") != 0)
        return nullptr;
    if (!read.admit(depth)) return nullptr;

    Components found;
    if (isKey(loader, children[kObjectComponents], "components"))
        readBinaryComponents(read, children[kObjectComponents], found);
    if (read.refused) return nullptr;
    bolt::Node* node = placeGameObject(read, parent, found);
    for (int i = 0; i < object.getChildCount(); ++i) applyBinaryProperty(node, loader, children[i]);
    for (bolt::Component* component : found.kept) node->addComponent(component);

    stExpBJsonNode& objects = children[kObjectGameObjects];
    stExpBJsonNode* entries = objects.getChildren(loader);
    for (int i = 0; i < objects.getChildCount() && !read.refused; ++i)
        buildBinaryObject(read, entries[i], node, depth + 1);
    return node;
}

bolt::Node* SceneReader::placeGameObject(Read& read, bolt::Node* parent, Components& found) {
    ComRender* render = found.renderComponent();
    bolt::Node* node = nullptr;
    if (render != nullptr && read.attachComponent == USE_RENDER_NODE && render->getNode() != nullptr) {
        // The component lets go of its node, which becomes the game object.
        node = render->getNode();
        node->retain();
        render->setNode(nullptr);
        parent->addChild(node);
        node->release();
        return node;
    }
    node = bolt::Node::create();
    if (render != nullptr) found.kept.pushBack(render);
    parent->addChild(node);
    return node;
}

void SceneReader::readJsonComponent(Read& read, const rapidjson::Value& entry, Components& found) {
    // An entry without a class name makes nothing, but reaches the callback like any other.
    bolt::Component* component = createComponent(JsonAccessor::getInstance()->getStringValue(entry, "classname"));
    if (component != nullptr && read.admit(0)) {
        ComponentSource source;
        source.json = &entry;
        if (component->readComponentData(&source)) found.add(component);
    }
    // The JSON form hands over the component as made, whether or not it read its data.
    callBack(component, nullptr);
}

void SceneReader::readBinaryComponents(Read& read, stExpBJsonNode& list, Components& found) {
    BJsonLoader* loader = read.loader;
    stExpBJsonNode* entries = list.getChildren(loader);
    for (int i = 0; i < list.getChildCount() && !read.refused; ++i) {
        stExpBJsonNode& entry = entries[i];
        ComponentSource source;
        source.children = entry.getChildren(loader);
        source.childCount = entry.getChildCount();
        source.loader = loader;
        if (source.children == nullptr) continue;
        const char* className = source.binaryText(kEntryClassName);
        stExpBJsonNode* classChild = source.binaryChild(kEntryClassName);
        bolt::Component* component = nullptr;
        if (classChild != nullptr && isKey(loader, *classChild, "classname") && className[0] != '\0')
            component = createComponent(className);
        if (component != nullptr && read.admit(0) && component->readComponentData(&source))
            found.add(component);
        else
            component = nullptr;
        callBack(component, &source);
    }
}

void SceneReader::callBack(bolt::Ref* component, void* source) {
    if (!_callback) return;
    // A copy: the callback may replace itself.
    const ComponentCallback callback = _callback;
    callback(component, source);
}

}  // namespace studio
