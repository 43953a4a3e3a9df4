#pragma once

// Reads one builder file (".btbi") and returns the root of the node tree it describes. The reader
// owns the decoding cursor and the string table, asks the node-loader library for the loader of
// each class name, hands the timelines to an animation manager, and binds nodes and callbacks to
// code: by name through three optional interfaces, or, for a script-controlled file, by collecting
// names and nodes in lists that the script side reads.
//
// Files arrive by hot update, so every read is bounded: a file that ends early, names a string
// outside its table, carries an unknown property type, nests nodes deeper than kMaxNodeDepth or
// files deeper than kMaxFileNesting, nests a file inside itself, or holds more than
// kMaxNodesPerLoad node records with the files it nests loads as null with a log line.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "bolt/editor-support/builder/BTBAnimationManager.h"
#include "bolt/editor-support/builder/BTBCursor.h"
#include "bolt/editor-support/builder/BTBTypes.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
class SpriteFrame;
}

namespace builder {

class NodeLoader;
class NodeLoaderLibrary;

using AnimationManagerMap = bolt::Map<bolt::Node*, BTBAnimationManager*>;

// The placeholder node of a nested builder file; the nested tree takes its place once read.
class BTBFile : public bolt::Node {
public:
    static BTBFile* create();
    ~BTBFile() override;

    bolt::Node* getFileRoot() const { return _fileRoot; }
    void setFileRoot(bolt::Node* node);

protected:
    BTBFile() = default;
    bolt::Node* _fileRoot = nullptr;
};

class BTBReader : public bolt::Ref {
public:
    static constexpr int kFileVersion = 5;
    // Deepest node record, counted from the file's root (0).
    static constexpr int kMaxNodeDepth = 64;
    // Deepest chain of files inside files, the top-level file being 0.
    static constexpr int kMaxFileNesting = 8;
    // Node records one load may read, those of its nested files included: a few small files that
    // each place the next several times would otherwise make millions of nodes.
    static constexpr int kMaxNodesPerLoad = 20000;

    BTBReader(NodeLoaderLibrary* library, BTBMemberVariableAssigner* assigner = nullptr,
              BTBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    // A reader for a file nested inside the given reader's file.
    explicit BTBReader(BTBReader* reader);
    BTBReader();
    ~BTBReader() override;
    bool init();

    bolt::Node* load(const std::string& fileName);
    bolt::Node* load(const std::string& fileName, bolt::Ref* owner);
    bolt::Node* load(const std::string& fileName, bolt::Ref* owner, const bolt::Size& parentSize);
    bolt::Node* loadFromData(const std::shared_ptr<bolt::Data>& data, bolt::Ref* owner,
                             const bolt::Size& parentSize);

    // Decoding, for the property readers of the loaders.
    int readEncodedInt(bool isSigned) { return _cursor.readEncodedInt(isSigned); }
    float readEncodedFloat() { return _cursor.readEncodedFloat(); }
    unsigned char readRawByte() { return _cursor.readRawByte(); }
    bool readFlagByte() { return _cursor.readFlagByte(); }
    std::string readStringRef() { return _cursor.readStringRef(_stringTable); }
    BTBCursor& cursor() { return _cursor; }

    // Script-side lists (script-controlled files only).
    bolt::ValueVector getOwnerOutletNames() const;
    bolt::ValueVector getOwnerCallbackNames() const;
    bolt::Vector<bolt::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    bolt::Vector<bolt::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    bolt::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    bolt::Vector<bolt::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    bolt::Vector<BTBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }
    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(bolt::Node* node);
    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(bolt::Node* node);
    void addOwnerCallbackControlEvents(int controlEvents);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(bolt::Node* node);
    void addDocumentCallbackControlEvents(int controlEvents);

    const std::string& getBTBRootPath() const { return _rootPath; }
    void setBTBRootPath(const std::string& path) { _rootPath = path; }
    BTBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(BTBAnimationManager* manager);
    const std::shared_ptr<AnimationManagerMap>& getAnimationManagerMap() const {
        return _animationManagerMap;
    }
    void setAnimationManagerMap(const std::shared_ptr<AnimationManagerMap>& map) {
        _animationManagerMap = map;
    }
    bool isScriptControlled() const { return _scriptControlled; }
    bolt::Ref* getOwner() const { return _owner; }
    // Whom an outlet or callback of the target type binds to: the document root, the owner, or none.
    bolt::Ref* targetOf(int targetType) const;
    // Names of the properties of the node being read that some sequence animates; empty between
    // node records.
    const std::unordered_set<std::string>& getAnimatedPropertyNames() const { return _animatedProperties; }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    BTBSelectorResolver* getSelectorResolver() const { return _resolver; }
    BTBMemberVariableAssigner* getMemberVariableAssigner() const { return _assigner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _library; }

    static void setResolutionScale(float scale);
    static float getResolutionScale();

    // Reads and loads the nested file a property names; its root node, or null.
    bolt::Node* readNestedFile(const std::string& fileName, bolt::Node* parent);

    static bool hasSuffix(const std::string& text, const std::string& suffix);
    static std::string lastPathPart(const std::string& path);
    static std::string stripExtension(const std::string& path);

private:
    void takeData(const std::shared_ptr<bolt::Data>& data);
    bolt::Node* readFile(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& map);
    bool readHeader();
    bool readStringTable();
    bool readSequences();
    bool readCallbackKeyframesForSeq(BTBSequence* sequence);
    bool readSoundKeyframesForSeq(BTBSequence* sequence);
    // A channel's keyframe count, then per keyframe its time and what readValue reads into it; null
    // for no keyframes or a malformed channel.
    BTBSequenceProperty* readChannel(const std::function<void(BTBKeyframe*)>& readValue);
    bolt::Node* readNodeRecord(bolt::Node* parent, int depth);
    BTBKeyframe* readKeyframe(int propertyType);
    bolt::SpriteFrame* spriteFrameOf(const std::string& sheet, const std::string& name);
    bool nestingAllows(const std::string& fullPath) const;
    // Counts one more node record against the load's budget; false, with one log line per load,
    // once the budget is spent.
    bool admitNodeRecord();
    // The reader of the top-level file of the load this reader takes part in.
    BTBReader& loadRoot() { return _loadRoot != nullptr ? *_loadRoot : *this; }

    std::shared_ptr<bolt::Data> _data;
    BTBCursor _cursor;
    std::vector<std::string> _stringTable;
    std::set<std::string> _loadedSpriteSheets;
    bolt::Ref* _owner = nullptr;
    BTBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<AnimationManagerMap> _animationManagerMap;
    std::unordered_set<std::string> _animatedProperties;
    NodeLoaderLibrary* _library = nullptr;
    NodeLoaderListener* _listener = nullptr;
    BTBMemberVariableAssigner* _assigner = nullptr;
    BTBSelectorResolver* _resolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    bolt::Vector<bolt::Node*> _ownerOutletNodes;
    bolt::Vector<bolt::Node*> _nodesWithAnimationManagers;
    bolt::Vector<BTBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    bolt::Vector<bolt::Node*> _ownerCallbackNodes;
    bolt::ValueVector _ownerCallbackControlEvents;
    std::string _rootPath;
    bool _scriptControlled = false;
    // Whether the read stopped at a node record whose class has no loader (logged as that).
    bool _stoppedForLoader = false;

    // The file this reader reads (full path) and the reader of the file that contains it, for
    // the nesting checks; the containing reader outlives this one's reading.
    std::string _filePath;
    const BTBReader* _containingReader = nullptr;
    int _nesting = 0;
    // The top-level reader (null for that reader itself), which counts the node records of the whole
    // load, and whether the load went past its budget.
    BTBReader* _loadRoot = nullptr;
    int _nodeRecordsRead = 0;
    bool _nodeBudgetSpent = false;
};

}  // namespace builder
