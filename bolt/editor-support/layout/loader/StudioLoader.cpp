#include "bolt/editor-support/layout/loader/StudioLoader.h"

#include <algorithm>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/readers/ReaderRegistry.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

namespace {

StudioLoader* s_instance = nullptr;

// The JSON class names of the loader tables, in table order.
constexpr std::size_t kJsonSimpleNodeClasses = 5;
constexpr std::size_t kJsonWidgetClasses = 18;

}  // namespace

const std::vector<std::string>& StudioLoader::jsonClassNames() {
    static const std::vector<std::string> names = {
        "Node",        "SubGraph", "Sprite",     "Particle",  "TMXTiledMap", "LabelAtlas",
        "LabelBMFont", "Panel",    "Button",     "CheckBox",  "ImageView",   "TextAtlas",
        "TextBMFont",  "Text",     "LoadingBar", "TextField", "Slider",      "Layout",
        "ScrollView",  "ListView", "PageView",   "Widget",    "Label",       "ComAudio"};
    return names;
}

bool StudioLoader::isJsonWidgetClassName(const std::string& className) {
    const auto& names = jsonClassNames();
    const auto first = names.begin() + kJsonSimpleNodeClasses;
    return std::find(first, first + kJsonWidgetClasses, className) != first + kJsonWidgetClasses;
}

StudioLoader* StudioLoader::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new StudioLoader();
        s_instance->init();
    }
    return s_instance;
}

void StudioLoader::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
    studio::timeline::ActionTimelineCache::destroyInstance();
}

StudioLoader::StudioLoader() {
    // Static registrations of readers in a static library vanish when nothing references their
    // object file: registering every name here is what makes the lookups by name reliable.
    studio::registerLayoutReaders();
}

StudioLoader::~StudioLoader() {
    forgetScriptHandles(this);
}

void StudioLoader::init() {
    using std::placeholders::_1;
    const auto& names = jsonClassNames();
    const NodeLoader simpleLoaders[kJsonSimpleNodeClasses] = {
        std::bind(&StudioLoader::loadJsonSimpleNode, this, _1),
        std::bind(&StudioLoader::loadJsonSubGraph, this, _1),
        std::bind(&StudioLoader::loadJsonSprite, this, _1),
        std::bind(&StudioLoader::loadJsonParticle, this, _1),
        std::bind(&StudioLoader::loadJsonTMXTiledMap, this, _1)};
    for (std::size_t i = 0; i < kJsonSimpleNodeClasses; ++i)
        _jsonNodeLoaders.emplace(names[i], simpleLoaders[i]);
    for (std::size_t i = kJsonSimpleNodeClasses; i < kJsonSimpleNodeClasses + kJsonWidgetClasses; ++i)
        _jsonNodeLoaders.emplace(names[i], std::bind(&StudioLoader::loadJsonWidget, this, _1));
    _jsonComponentLoaders.emplace(names.back(), std::bind(&StudioLoader::loadJsonComAudio, this, _1));
}

std::string StudioLoader::fileExtension(const std::string& filename) {
    const std::size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

std::string StudioLoader::mapEditorClassName(const std::string& className) {
    return studio::SldToSlbConverter::mapEditorClassName(className);
}

Node* StudioLoader::createNode(const std::string& filename) {
    const std::string extension = fileExtension(filename);
    if (extension == "slb") return getInstance()->createNodeWithFlatBuffersFile(filename);
    if (extension == "json" || extension == "ExportJson") return getInstance()->createNodeFromJson(filename);
    return nullptr;
}

Node* StudioLoader::createNode(const std::string& filename, const NodeCreatedCallback& callback) {
    if (fileExtension(filename) == "slb") return getInstance()->createNodeFromSlbFile(filename, callback);
    return nullptr;
}

studio::timeline::ActionTimeline* StudioLoader::createTimeline(const std::string& filename) {
    const std::string extension = fileExtension(filename);
    if (extension == "slb")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(
            filename);
    if (extension == "json" || extension == "ExportJson")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionFromJson(filename);
    return nullptr;
}

Node* StudioLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    return createNodeFromSlbFile(filename, NodeCreatedCallback());
}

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
    const std::string content = FileUtils::getInstance()->getStringFromFile(filename);
    Node* node = loadNodeWithContent(content);
    studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(filename, content);
    return node;
}

Node* StudioLoader::loadNodeWithContent(const std::string& /*content*/) {
    printLog("StudioLoader: JSON layouts are not supported yet");
    return nullptr;
}

// The JSON layout form is read by loaders that are not written yet; loadNodeWithContent stops
// before any of them could be reached.
Node* StudioLoader::loadJsonSimpleNode(const rapidjson::Value&) {
    return nullptr;
}
Node* StudioLoader::loadJsonSubGraph(const rapidjson::Value&) {
    return nullptr;
}
Node* StudioLoader::loadJsonSprite(const rapidjson::Value&) {
    return nullptr;
}
Node* StudioLoader::loadJsonParticle(const rapidjson::Value&) {
    return nullptr;
}
Node* StudioLoader::loadJsonTMXTiledMap(const rapidjson::Value&) {
    return nullptr;
}
Node* StudioLoader::loadJsonWidget(const rapidjson::Value&) {
    return nullptr;
}
Component* StudioLoader::loadJsonComAudio(const rapidjson::Value&) {
    return nullptr;
}

}  // namespace bolt
