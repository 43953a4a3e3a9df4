/*
 * Chooses how a layout file is loaded, and keeps the shared loader's lifetime and the limits on a
 * build. The static createNode() and createTimeline() pick a path by file extension and hand over
 * to the shared loader or to the timeline cache. init() fills the tables from JSON class names to
 * member loaders, where a name's position in jsonClassNames() decides which loader it gets.
 * Deletion goes through destroyWhenIdle(), which puts it off while _busy is not zero.
 */
#include "bolt/editor-support/layout/loader/StudioLoader.h"

#include <algorithm>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoaderBuild.h"
#include "bolt/editor-support/layout/readers/ReaderRegistry.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"

namespace bolt {

namespace {

// Cleared by the destructor, not by destroyInstance(), so it keeps pointing at a loader whose
// deletion was put off.
StudioLoader* s_instance = nullptr;

// A file the loader does not read, by its extension. The editor's own project file is the
// likeliest mistake (it sits beside the exported one): say what to do with it.
void warnNotALayoutFile(const std::string& filename, const std::string& extension, const char* expected) {
    if (extension == "sld" || extension == "csd") {
        BOLT_LOG_WARN(
            "StudioLoader: \"%s\" is the editor's project file, which the client does not read; convert it "
            "with bolt-slb-convert and load the .slb it writes",
            filename.c_str());
    } else {
        BOLT_LOG_WARN("StudioLoader: \"%s\" is not a layout file this loader reads (%s)", filename.c_str(),
                      expected);
    }
}

// The JSON class names of the loader tables, in table order.
constexpr std::size_t kJsonSimpleNodeClasses = 5;
// Covers the names from index 5, LabelAtlas, to 22, Label. A class added to the list needs the
// matching count raised too, or the ranges in init() and isWidgetClassName() no longer fit the
// names.
constexpr std::size_t kJsonWidgetClasses = 18;

}  // namespace

const std::vector<std::string>& StudioLoader::jsonClassNames() {
    // Read by position: the plain node classes come first, then the widgets, and the component
    // must stay last because init() takes it with back().
    static const std::vector<std::string> names = {
        "Node",        "SubGraph", "Sprite",     "Particle",  "TMXTiledMap", "LabelAtlas",
        "LabelBMFont", "Panel",    "Button",     "CheckBox",  "ImageView",   "TextAtlas",
        "TextBMFont",  "Text",     "LoadingBar", "TextField", "Slider",      "Layout",
        "ScrollView",  "ListView", "PageView",   "Widget",    "Label",       "ComAudio"};
    return names;
}

bool StudioLoader::isWidgetClassName(const std::string& className) {
    const auto& names = jsonClassNames();
    const auto first = names.begin() + kJsonSimpleNodeClasses;
    // The end of the widget range stands for not found, so "Sprite" and "ComAudio", which lie
    // outside it, give false.
    return std::find(first, first + kJsonWidgetClasses, className) != first + kJsonWidgetClasses;
}

StudioLoader* StudioLoader::getInstance() {
    if (s_instance == nullptr) {
        // The constructor only registers the readers; without init() the JSON tables would stay
        // empty.
        s_instance = new StudioLoader();
        s_instance->init();
    }
    return s_instance;
}

void StudioLoader::destroyInstance() {
    // A loader that is building stays the process-wide one until it goes: a build that a script
    // ended must not start a fresh loader for its nested files, which would not know the files
    // already being built.
    if (s_instance != nullptr) s_instance->destroyWhenIdle();
    // Runs at once, even when the loader's own deletion was put off.
    studio::timeline::ActionTimelineCache::destroyInstance();
}

void StudioLoader::destroy(StudioLoader* loader) {
    if (loader != nullptr) loader->destroyWhenIdle();
}

void StudioLoader::destroyWhenIdle() {
    // The object is gone after the delete, so no member may be touched past it. Callers too must
    // treat the loader as possibly deleted when this returns.
    if (_busy == 0) {
        delete this;
        return;
    }
    // Repeated requests during one build print the message only once.
    if (!_destroyPending)
        printLog("StudioLoader: the loader was ended while it builds; it goes when the build ends");
    _destroyPending = true;
}

StudioLoader::StudioLoader() {
    // Static registrations of readers in a static library vanish when nothing references their
    // object file: registering every name here is what makes the lookups by name reliable.
    studio::registerLayoutReaders();
}

StudioLoader::~StudioLoader() {
    // Loaders that callers made themselves end here too, and must not clear the pointer to the
    // shared one.
    if (s_instance == this) s_instance = nullptr;
    forgetScriptHandles(this);
}

void StudioLoader::init() {
    using std::placeholders::_1;
    const auto& names = jsonClassNames();
    // Paired by index with the first names: simpleLoaders[2] serves names[2], "Sprite". Each
    // callable holds this as a raw pointer, so a copy of one must not be called after the loader
    // is gone.
    const NodeLoader simpleLoaders[kJsonSimpleNodeClasses] = {
        std::bind(&StudioLoader::loadJsonSimpleNode, this, _1),
        std::bind(&StudioLoader::loadJsonSubGraph, this, _1),
        std::bind(&StudioLoader::loadJsonSprite, this, _1),
        std::bind(&StudioLoader::loadJsonParticle, this, _1),
        std::bind(&StudioLoader::loadJsonTMXTiledMap, this, _1)};
    for (std::size_t i = 0; i < kJsonSimpleNodeClasses; ++i)
        _jsonNodeLoaders.emplace(names[i], simpleLoaders[i]);
    // The widget names all share one loader, which receives only the options object and not the
    // name it was found under.
    for (std::size_t i = kJsonSimpleNodeClasses; i < kJsonSimpleNodeClasses + kJsonWidgetClasses; ++i)
        _jsonNodeLoaders.emplace(names[i], std::bind(&StudioLoader::loadJsonWidget, this, _1));
    _jsonComponentLoaders.emplace(names.back(), std::bind(&StudioLoader::loadJsonComAudio, this, _1));
}

// Case is kept and folders are not split off: "ui/main.slb" gives "slb", "main.SLB" gives "SLB",
// which createNode() does not match, and "v1.2/main" gives "2/main".
std::string StudioLoader::fileExtension(const std::string& filename) {
    const std::size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

std::string StudioLoader::mapEditorClassName(const std::string& className) {
    return studio::SldToSlbConverter::mapEditorClassName(className);
}

Node* StudioLoader::createNode(const std::string& filename) {
    const std::string extension = fileExtension(filename);
    // getInstance() is called inside the branches, so a refused file name does not create the
    // loader.
    if (extension == "slb") return getInstance()->createNodeWithFlatBuffersFile(filename);
    if (extension == "json" || extension == "ExportJson") return getInstance()->createNodeFromJson(filename);
    warnNotALayoutFile(filename, extension, "a .slb, .json or .ExportJson file is expected");
    return nullptr;
}

Node* StudioLoader::createNode(const std::string& filename, const NodeCreatedCallback& callback) {
    const std::string extension = fileExtension(filename);
    if (extension == "slb") return getInstance()->createNodeFromSlbFile(filename, callback);
    warnNotALayoutFile(filename, extension, "with a callback, a .slb file is expected");
    return nullptr;
}

studio::timeline::ActionTimeline* StudioLoader::createTimeline(const std::string& filename) {
    const std::string extension = fileExtension(filename);
    if (extension == "slb")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile(
            filename);
    if (extension == "json" || extension == "ExportJson")
        return studio::timeline::ActionTimelineCache::getInstance()->createActionFromJson(filename);
    warnNotALayoutFile(filename, extension, "a .slb, .json or .ExportJson file is expected");
    return nullptr;
}

Node* StudioLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    return createNodeFromSlbFile(filename, NodeCreatedCallback());
}

bool StudioLoader::mayStartBuild(const std::string& fullPath) const {
    const char* name = fullPath.empty() ? "a layout text" : fullPath.c_str();
    // The stack holds the builds under way, so with 16 of them open a seventeenth is refused.
    if (_builds.size() >= kMaxNestedFiles) {
        printLog("StudioLoader: %s nests layouts more than %zu deep; not built", name, kMaxNestedFiles);
        return false;
    }
    // A text without a file has no name to recognise it by; only its nesting counts.
    if (fullPath.empty()) return true;
    // The whole stack is searched, not just the innermost file, so a cycle through other files is
    // caught too: while a menu layout builds a button layout, the menu is refused inside the
    // button. The match is on exact text, so a file must be named by the same form of its path
    // each time.
    for (const BuildFrame* frame : _builds) {
        if (frame->fullPath == fullPath) {
            printLog("StudioLoader: %s places itself inside itself; not built", name);
            return false;
        }
    }
    return true;
}

bool StudioLoader::admitNode() {
    // Depth 256 still passes and 257 does not. The count is tested before it grows, so the 20000th
    // node is admitted and the next one refused.
    if (_treeDepth > kMaxTreeDepth || _nodesBuilt >= kMaxNodesPerBuild) {
        if (!_limitLogged) {
            const BuildFrame* frame = currentBuild();
            printLog("StudioLoader: %s goes past %d levels or %d nodes; the nodes beyond are dropped",
                     frame != nullptr && !frame->fullPath.empty() ? frame->fullPath.c_str() : "a layout text",
                     kMaxTreeDepth, kMaxNodesPerBuild);
        }
        // Later refusals stay silent while this is set; a tree far past a limit would otherwise
        // log once for each dropped node.
        _limitLogged = true;
        return false;
    }
    ++_nodesBuilt;
    return true;
}

// A page view wins where both casts would succeed, so at most one pointer is set. The second
// initialiser reads _pageView, which therefore has to be declared before _listView.
StudioLoader::ChildSlots::ChildSlots(Node* parent)
    : _pageView(dynamic_cast<ui::PageView*>(parent)),
      _listView(_pageView == nullptr ? dynamic_cast<ui::ListView*>(parent) : nullptr) {}

// Only page and list views take the child here. Refused means such a parent got a child of the
// wrong kind, or null, and was left unchanged. Plain means the parent is neither, and adding the
// child is still up to the caller.
StudioLoader::ChildSlots::Placed StudioLoader::ChildSlots::place(Node* child) const {
    if (_pageView != nullptr) {
        auto* page = dynamic_cast<ui::Layout*>(child);
        if (page == nullptr) return Placed::Refused;
        _pageView->addPage(page);
        return Placed::AsPageOrItem;
    }
    if (_listView != nullptr) {
        auto* item = dynamic_cast<ui::Widget*>(child);
        if (item == nullptr) return Placed::Refused;
        _listView->pushBackCustomItem(item);
        return Placed::AsPageOrItem;
    }
    return Placed::Plain;
}

}  // namespace bolt
