#pragma once

// Builds the node tree of a scene file exported by the editor (JSON text, or its binary-JSON form):
// every game object becomes a node, its entries under "components" become components created by
// class name through bolt::ObjectFactory, and the file's "Triggers" go to the trigger manager.
// Scene files are outside input: every count and position of the binary tree is checked, and the
// depth of the game-object tree and the number of objects one read makes are bounded.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bolt {
class Component;
class Node;
class Ref;
}  // namespace bolt

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;
struct ComponentSource;

class SceneReader {
public:
    // How a game object below the root is made when it has a render component.
    enum AttachComponentType {
        // A new empty node, holding the render component like any other.
        NEW_EMPTY_NODE = 0,
        // The render component's node is the game object; the component itself is dropped.
        USE_RENDER_NODE = 1,
    };

    // Called once per component entry with the component (null when none was made) and the entry:
    // null for JSON files, the ComponentSource of the entry (valid during the call) for binary ones.
    using ComponentCallback = std::function<void(bolt::Ref* component, void* source)>;

    // A larger file is not read.
    static constexpr size_t kMaxSceneFileSize = 16u * 1024u * 1024u;
    // A read stops, and gives null, past either bound. (JSON files nest at most
    // bolt::JsonText::kMaxNesting levels, two for each game object.)
    static constexpr int kMaxGameObjectDepth = 128;
    static constexpr int kMaxObjectsPerRead = 20000;

    // Made on first use: making it registers the component classes with the object factory.
    static SceneReader* getInstance();
    // Deletes the JSON accessor, the trigger manager, the simple audio engine and the reader; called
    // during a read (from a component callback or the scripts' trigger hook), all of it waits until
    // that read has finished. The next getInstance makes a fresh reader.
    static void destroyInstance();
    static const char* sceneReaderVersion();

    // The root node of the scene file (autoreleased), or null. ".json" and ".slb" in any letter case
    // choose the form; the name must lead into the search paths (no absolute path, no "..").
    bolt::Node* createNodeWithSceneFile(const std::string& fileName,
                                        AttachComponentType attachComponent = NEW_EMPTY_NODE);
    // Replaces the component callback; an empty one clears it.
    void setTarget(const ComponentCallback& callback);
    // The first node of the last scene read, in depth-first pre-order, with that tag; or null. The
    // reader holds a reference on that scene's root until the next read or its own end.
    bolt::Node* getNodeByTag(int tag);
    // The stored mode, which no operation changes: createNodeWithSceneFile's mode is for that call.
    AttachComponentType getAttachComponentType() const { return _attachComponent; }

private:
    struct Read;
    struct Components;

    SceneReader();
    ~SceneReader();
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    bolt::Node* readJson(const std::string& fullPath, AttachComponentType attachComponent);
    bolt::Node* readBinary(const std::string& fullPath, AttachComponentType attachComponent);

    bolt::Node* buildJsonObject(Read& read, const rapidjson::Value& object, bolt::Node* parent, int depth);
    bolt::Node* buildBinaryObject(Read& read, stExpBJsonNode& object, bolt::Node* parent, int depth);
    void readJsonComponent(Read& read, const rapidjson::Value& entry, Components& found);
    void readBinaryComponents(Read& read, stExpBJsonNode& list, Components& found);
    // The node of a game object below `parent`, with its components attached (the render one as
    // the mode says).
    bolt::Node* placeGameObject(Read& read, bolt::Node* parent, Components& found);
    void callBack(bolt::Ref* component, void* source);
    void setSceneNode(bolt::Node* node);

    ComponentCallback _callback;
    bolt::Node* _sceneNode = nullptr;
    AttachComponentType _attachComponent = NEW_EMPTY_NODE;
    // Reads in progress (a callback may start another); destroyInstance waits for them to end.
    int _reading = 0;
    bool _destroyRequested = false;
};

}  // namespace studio
