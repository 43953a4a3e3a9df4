#pragma once

// The one entry through which scripts turn the editor's layout files into node trees: binary layout
// files (".slb") are built by the node-tree builder, JSON layouts by the JSON loader, editor project
// files are converted in memory and built with their callbacks bound. It also hands out the timeline
// of a layout file and binds the callback names that widgets carry to a handler root.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/RefVector.h"

namespace flatbuffers {
class Table;
}

namespace bolt {
class Component;
class Node;
class Ref;
namespace ui {
class Widget;
}
}  // namespace bolt

namespace studio {
class NodeReaderProtocol;
struct SlbNodeTree;
namespace timeline {
class ActionTimeline;
}
}  // namespace studio

namespace bolt {

class StudioLoader {
public:
    using NodeLoader = std::function<Node*(const rapidjson::Value&)>;
    using ComponentLoader = std::function<Component*(const rapidjson::Value&)>;
    // Called with every node of a binary layout file but its root, after the node's subtree is
    // complete; an empty callable means none.
    using NodeCreatedCallback = std::function<void(Ref*)>;

    // How far files may nest (a layout placing a layout placing ...), and how deep the node tree may
    // be counted over all nested files: layout files are outside input, and each level costs stack.
    static constexpr std::size_t kMaxNestedFiles = 16;
    static constexpr int kMaxTreeDepth = 256;
    // How many nodes one build may make, nested files included, and how many sprite sheets one
    // file may list: a small hostile file must not make the loader allocate without bound.
    static constexpr int kMaxNodesPerBuild = 20000;
    static constexpr unsigned kMaxSpriteSheets = 1024;

    // The process-wide loader, made and initialised on first use.
    static StudioLoader* getInstance();
    // Deletes the process-wide loader when there is one, then the timeline cache. A loader asked to
    // go while it builds (a script called from the build ended it) stays, as the process-wide one,
    // until its outermost build ends.
    static void destroyInstance();
    // Deletes a loader of its own that a caller made (scripts' loaders go this way when collected);
    // one that is building goes when its outermost build ends.
    static void destroy(StudioLoader* loader);

    // By extension: "slb" binary layout, "json"/"ExportJson" JSON layout; null for anything else.
    static Node* createNode(const std::string& filename);
    // Binary layout files only; the callback hears every node but the root.
    static Node* createNode(const std::string& filename, const NodeCreatedCallback& callback);
    // A copy of the cached timeline of a layout file; null for an unknown extension.
    static studio::timeline::ActionTimeline* createTimeline(const std::string& filename);

    // The extension of a file name: the text after its last '.', or the whole name without a '.'.
    static std::string fileExtension(const std::string& filename);
    // The class name the readers are registered under for an editor class name.
    static std::string mapEditorClassName(const std::string& className);

    StudioLoader();
    ~StudioLoader();
    StudioLoader(const StudioLoader&) = delete;
    StudioLoader& operator=(const StudioLoader&) = delete;

    // Fills the JSON loader tables; an entry already there is kept.
    void init();
    void purge() {}

    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    Node* createNodeFromJson(const std::string& filename);
    // A JSON layout file: its node tree, then its timeline into the timeline cache.
    Node* loadNodeWithFile(const std::string& filename);

    // JSON layouts. The root node of a document's text, or null (not JSON, no "nodeTree", ...).
    Node* loadNodeWithContent(const std::string& content);
    // One node object with its components and children, or null; a child that gives null is left
    // out and its siblings are still built.
    Node* createNodeFromJsonValue(const rapidjson::Value& json);
    // The loader of a JSON class name; empty when there is none.
    NodeLoader findJsonNodeLoader(const std::string& className) const;
    // A component object by its "componentType"; null for an unknown type.
    Component* createComponentFromJsonValue(const rapidjson::Value& json);
    // The common node properties of an "options" object: position, scale, rotation, skew, anchor
    // point, size, z order, visibility, opacity, colour, tag and action tag.
    void applyJsonNodeProperties(Node* node, const rapidjson::Value& options);
    // The per-class loaders of the tables: each takes a node's "options" object and gives a new
    // autoreleased node or null.
    Node* loadJsonSimpleNode(const rapidjson::Value& options);
    Node* loadJsonSubGraph(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTMXTiledMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);
    Component* loadJsonComAudio(const rapidjson::Value& json);

    // The editor's widget class names of the loader tables.
    static bool isWidgetClassName(const std::string& className);
    // True when the object factory makes a widget under that name.
    static bool isCustomWidget(const std::string& className);
    // The reader name of the nearest standard class of a widget ("WidgetReader" for any other
    // widget, empty for null).
    static std::string getReaderNameForWidget(const ui::Widget* widget);

    // Binary layout files.
    Node* createNodeFromSlbFile(const std::string& filename, const NodeCreatedCallback& callback);
    Node* loadSlbFile(const std::string& filename, const NodeCreatedCallback& callback);
    // One node and its subtree, out of the file being built (null outside a build).
    Node* createNodeFromTree(const studio::SlbNodeTree* tree, const NodeCreatedCallback& callback);

    // Connects the handler root's callable of that name to the widget's click ("Click"), touch
    // ("Touch") or event ("Event") listener; false, with the widget unchanged, when it cannot.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* widget,
                      Node* handlerRoot);

    // Editor project files, converted in memory and built with every widget's callback bound to the
    // first node built.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* createNodeFromTreeForSimulator(const studio::SlbNodeTree* tree);

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& path) { _jsonPath = path; }
    const std::string& getJsonPath() const { return _jsonPath; }

    Node* getCallbackRoot() const { return _callbackRoot; }
    const Vector<Node*>& getCallbackRootStack() const { return _callbackRootStack; }
    const std::unordered_map<std::string, NodeLoader>& getJsonNodeLoaders() const { return _jsonNodeLoaders; }
    const std::unordered_map<std::string, ComponentLoader>& getJsonComponentLoaders() const {
        return _jsonComponentLoaders;
    }

    // The JSON class names of the loader tables, in table order: five node classes, the widget
    // classes, then the component "ComAudio".
    static const std::vector<std::string>& jsonClassNames();

private:
    struct BuildFrame;
    class BusyScope;
    class BuildScope;
    class DepthScope;
    class ChildSlots;

    // Deletes the loader now when nothing of it runs, else when the last BusyScope leaves.
    void destroyWhenIdle();

    // A JSON document as one build: refused when its file is already being built or files nest
    // too deep. An empty name is a text without a file.
    Node* buildJsonDocument(const std::string& fullPath, const std::string& content);
    Node* buildJsonNode(const rapidjson::Value& json);
    // Moves a widget child of a widget parent that is not a layout by the parent's anchor point, as
    // documents older than "3.x" expect.
    static void shiftLegacyPosition(ui::Widget* parent, ui::Widget* child);

    // The one walk behind both forms of a binary layout: a file, and a converted project in memory.
    Node* buildFromBuffer(const std::string& fullPath, const unsigned char* bytes, std::size_t size,
                          const NodeCreatedCallback* callback, bool simulator);
    Node* buildTree(const studio::SlbNodeTree* tree, const NodeCreatedCallback* callback);
    Node* buildNestedLayout(const flatbuffers::Table* options, const NodeCreatedCallback* callback);
    Node* buildAudioNode(const flatbuffers::Table* options);
    // Gives a nested layout its own timeline, running on the nested root at the given speed and
    // paused at frame 0 until a script plays it; nothing when the nested file has none.
    void runNestedTimeline(Node* nestedRoot, const std::string& filename, float speed, bool inMemoryProject);
    // The layout buffer of an editor project converted in memory (the converter in simulator
    // mode); empty when the project does not convert.
    static std::vector<unsigned char> convertProject(const std::string& filename);
    void attachChildren(Node* node, const studio::SlbNodeTree* tree, const NodeCreatedCallback* callback);
    void applyWidgetStep(Node* node, const flatbuffers::Table* options);
    Node* createNodeWithReader(const std::string& className, const flatbuffers::Table* options);
    // False, with a log line, when the file is already being built or files nest too deep.
    bool mayStartBuild(const std::string& fullPath) const;
    // Counts one more node (or component) of the build under way; false, with one log line per
    // build, past the depth or node bound.
    bool admitNode();
    BuildFrame* currentBuild() const { return _builds.empty() ? nullptr : _builds.back(); }

    void pushCallbackRoot(Node* node);
    void restoreCallbackRootStack(std::size_t size);

    std::unordered_map<std::string, NodeLoader> _jsonNodeLoaders;
    std::unordered_map<std::string, ComponentLoader> _jsonComponentLoaders;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _layoutVersion;
    Node* _callbackRoot = nullptr;
    Vector<Node*> _callbackRootStack;
    // The reader found for each class name of a file: readers are process-wide and a registered name
    // keeps its first registration, so a name found once is found alike ever after. Names without a
    // reader are looked up again (one may be registered later).
    std::unordered_map<std::string, studio::NodeReaderProtocol*> _readers;

    // The binary layouts being built, outermost first.
    std::vector<BuildFrame*> _builds;
    int _treeDepth = 0;
    // Nodes made by the outermost build under way, and whether it has logged going past a limit.
    int _nodesBuilt = 0;
    bool _limitLogged = false;
    // Entry points under way (builds and conversions), and whether the loader was asked to go
    // meanwhile: scripts called from a build may end the loader that runs it.
    int _busy = 0;
    bool _destroyPending = false;
};

}  // namespace bolt
