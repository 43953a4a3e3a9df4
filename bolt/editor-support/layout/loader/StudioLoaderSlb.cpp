// The node-tree builder of binary layout files: the file's outer tables are verified whole before
// anything is read, each node's options table by its reader before the reader reads it; the walk
// finds each node's reader by class name, attaches the children by the parent's kind, builds nested
// layout files, and keeps the handler roots of the files being built.
//
// Converted editor projects (in memory) take the same walk with their own rules for handler roots
// and callbacks (CallbackBinding.cpp).

#include <flatbuffers/flatbuffers.h>

#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/StudioLoaderBuild.h"
#include "bolt/editor-support/layout/loader/WidgetCallBackHandlerProtocol.h"
#include "bolt/editor-support/layout/readers/ComAudioReader.h"
#include "bolt/editor-support/layout/readers/ProjectNodeReader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

namespace {

// Only finds the table and checks nothing in it. A caller must pass the result through a reader's
// verifyOptions before reading a field. Null means the node carries no options.
const flatbuffers::Table* optionsOf(const studio::SlbNodeTree* tree) {
    const studio::SlbOptions* holder = tree->options();
    if (holder == nullptr) return nullptr;
    return reinterpret_cast<const flatbuffers::Table*>(holder->data());
}

// An absent string and an empty one both come back empty, so callers test only for empty.
std::string textOf(const flatbuffers::String* text) {
    return text == nullptr ? std::string() : text->str();
}

}  // namespace

// The callback may be an empty function: attachChildren tests it before each call.
Node* StudioLoader::createNodeFromSlbFile(const std::string& filename, const NodeCreatedCallback& callback) {
    return loadSlbFile(filename, callback);
}

Node* StudioLoader::loadSlbFile(const std::string& filename, const NodeCreatedCallback& callback) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathOrWarn("StudioLoader", filename);
    // mayStartBuild is asked before the bytes are read, so a refused file costs no read.
    if (fullPath.empty() || !mayStartBuild(fullPath)) return nullptr;
    // The root, every node tree and every options table are pointers into these bytes, so the data
    // has to stay alive until buildFromBuffer returns.
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) return nullptr;
    return buildFromBuffer(fullPath, data.getBytes(), static_cast<std::size_t>(data.getSize()), &callback,
                           false);
}

// Builds one verified buffer as one entry on the build stack. A null callback means no node is
// reported. The two refusals at the top come before BuildScope, so they leave the build stack, the
// node budget and the handler roots as they were.
Node* StudioLoader::buildFromBuffer(const std::string& fullPath, const unsigned char* bytes, std::size_t size,
                                    const NodeCreatedCallback* callback, bool inMemoryProject) {
    if (!studio::verifyLayoutBuffer(bytes, size)) {
        printLog("StudioLoader: %s is not a well-formed layout file; not built", fullPath.c_str());
        return nullptr;
    }
    // GetRoot checks nothing itself; it relies on verifyLayoutBuffer having passed just above.
    const studio::SlbRoot* root = flatbuffers::GetRoot<studio::SlbRoot>(bytes);
    // Counted before the first sheet is loaded, so a refused file adds no frames to the shared
    // cache. A list of exactly kMaxSpriteSheets still passes.
    if (root->textures() != nullptr && root->textures()->size() > kMaxSpriteSheets) {
        printLog("StudioLoader: %s lists more than %u sprite sheets; not built", fullPath.c_str(),
                 kMaxSpriteSheets);
        return nullptr;
    }
    // This verifier serves the options tables for the whole build. It and the frame are declared
    // before the scope, so they are destroyed after it: the build stack never holds a pointer to a
    // dead frame.
    flatbuffers::Verifier verifier = studio::makeLayoutVerifier(bytes, size);
    BuildFrame frame;
    frame.fullPath = fullPath;
    frame.verifier = &verifier;
    frame.inMemoryProject = inMemoryProject;
    BuildScope scope(*this, frame);

    // Sheets load before the tree is walked, so that their frames are already in the cache when
    // the readers create nodes. They stay loaded even if the tree is missing or fails.
    if (const auto* textures = root->textures()) {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        for (const flatbuffers::String* plist : *textures) {
            if (plist != nullptr && plist->size() > 0) frames->addSpriteFramesWithFile(plist->str());
        }
    }
    if (root->nodeTree() == nullptr) return nullptr;
    return buildTree(root->nodeTree(), callback);
}

// Builds a subtree from within a running build. The tree must come from the buffer of the
// innermost build, because its options are checked with that build's verifier, which knows the
// bounds of that buffer only.
Node* StudioLoader::createNodeFromTree(const studio::SlbNodeTree* tree, const NodeCreatedCallback& callback) {
    const BuildFrame* frame = currentBuild();
    if (tree == nullptr || frame == nullptr || frame->verifier == nullptr || frame->inMemoryProject) {
        printLog("StudioLoader: a node tree is built only from the layout file being built");
        return nullptr;
    }
    return buildTree(tree, &callback);
}

// The same entry for a converted project. It passes no callback, since nodes of such a project are
// not reported.
Node* StudioLoader::createNodeFromTreeForSimulator(const studio::SlbNodeTree* tree) {
    const BuildFrame* frame = currentBuild();
    if (tree == nullptr || frame == nullptr || !frame->inMemoryProject) {
        printLog("StudioLoader: a node tree is built only from the project being built");
        return nullptr;
    }
    return buildTree(tree, nullptr);
}

// Builds a node, then its children through attachChildren, which calls back here for each. The
// depth counter belongs to the loader and runs on through nested files: a ProjectNode at depth 3
// has the root of its file built at depth 4. Null drops the node with everything below it.
Node* StudioLoader::buildTree(const studio::SlbNodeTree* tree, const NodeCreatedCallback* callback) {
    // Stays this tree's own frame throughout: a nested file pushes its frame on top and pops it
    // before control returns here.
    const BuildFrame* frame = currentBuild();
    DepthScope depth(_treeDepth);
    if (!admitNode()) return nullptr;

    std::string className = textOf(tree->classname());
    const flatbuffers::Table* options = optionsOf(tree);
    Node* node = nullptr;
    // These two kinds are recognised by the class name in the tree, before a custom class name can
    // replace it, and neither becomes a handler root here.
    if (className == "ProjectNode") {
        node = buildNestedLayout(options, callback);
    } else if (className == "SimpleAudio") {
        node = buildAudioNode(options);
    } else {
        // A converted project names its classes as the editor does: no custom class there.
        if (!frame->inMemoryProject && tree->customClassName() != nullptr &&
            tree->customClassName()->size() > 0)
            className = tree->customClassName()->str();
        node = createNodeWithReader(className, options);
        if (node == nullptr) return nullptr;
        if (frame->inMemoryProject) {
            // Bound before this node can become the root itself, so the first node of a project is
            // bound against the root that was set before it, which may be null.
            if (auto* widget = dynamic_cast<ui::Widget*>(node))
                bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _callbackRoot);
            if (_callbackRoot == nullptr) _callbackRoot = node;
        } else if (dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(node) != nullptr) {
            // Pushed before the children are built, so that they see this node as their handler
            // root. It is not popped after them: siblings built later see it too, until BuildScope
            // restores the stack.
            pushCallbackRoot(node);
        }
    }
    if (node == nullptr) return nullptr;

    // A converted project has no per-node callback, and its widget readers set the callback names.
    attachChildren(node, tree, frame->inMemoryProject ? nullptr : callback);
    // className may by now be the custom name: a "Node" with the custom class "Hero" does take
    // this step. So does a nested layout whose root is a widget, and the names given where it is
    // placed then replace those from its own file.
    if (!frame->inMemoryProject && className != "Node") applyWidgetStep(node, options);
    return node;
}

// Finds the reader by class name, in _readers first and then through the object factory, and lets
// it create the node once the options have passed its check. Each failure returns null, which
// makes buildTree drop the node.
Node* StudioLoader::createNodeWithReader(const std::string& className, const flatbuffers::Table* options) {
    studio::NodeReaderProtocol* reader = nullptr;
    auto known = _readers.find(className);
    if (known != _readers.end()) {
        reader = known->second;
    } else {
        const std::string readerName = mapEditorClassName(className) + "Reader";
        if (!ObjectFactory::getInstance()->isRegistered(readerName)) {
            // Once per node. A project converted as it loads was warned about by the converter,
            // with the node's name and line.
            if (!currentBuild()->inMemoryProject) {
                BOLT_LOG_WARN(
                    "StudioLoader: %s: a node of the unknown kind \"%s\" (no reader \"%s\" is "
                    "registered) is left out, with its children",
                    currentBuild()->fullPath.c_str(), className.c_str(), readerName.c_str());
            }
            return nullptr;
        }
        Ref* object = ObjectFactory::getInstance()->createObject(readerName);
        reader = dynamic_cast<studio::NodeReaderProtocol*>(object);
        if (reader == nullptr) return nullptr;
        // Stored under the class name as given, not the mapped one, and only once it has proved to
        // be a node reader. Later nodes of the class skip the factory.
        _readers.emplace(className, reader);
    }
    // Readers are handed verified tables only; a node without one has nothing a reader could check.
    if (options == nullptr || !reader->verifyOptions(*currentBuild()->verifier, options)) {
        printLog(
            "StudioLoader: the options of a \"%s\" node in %s are missing or damaged; the node is dropped",
            className.c_str(), currentBuild()->fullPath.c_str());
        return nullptr;
    }
    return reader->createNodeWithOptions(options);
}

// Builds the file a node names, then lays the node's own options over the root of that file.
// Without options, or with a name that is empty or not found, a plain node stands in and can still
// take children. A file that exists but fails to build drops the node instead.
Node* StudioLoader::buildNestedLayout(const flatbuffers::Table* options,
                                      const NodeCreatedCallback* callback) {
    const BuildFrame* frame = currentBuild();
    studio::ProjectNodeReader* reader = studio::ProjectNodeReader::getInstance();
    const studio::SlbProjectNodeOptions* projectOptions = nullptr;
    if (options != nullptr) {
        if (!reader->verifyOptions(*frame->verifier, options)) {
            printLog("StudioLoader: the options of a nested layout in %s are damaged; the node is dropped",
                     frame->fullPath.c_str());
            return nullptr;
        }
        projectOptions = studio::optionsAs<studio::SlbProjectNodeOptions>(options);
    }
    const std::string fileName =
        projectOptions != nullptr ? textOf(projectOptions->fileName()) : std::string();
    const bool inMemory = frame->inMemoryProject;

    Node* node = nullptr;
    bool nested = false;
    if (!fileName.empty() && FileUtils::getInstance()->isFileExist(fileName)) {
        node = inMemory
                   ? createNodeWithFlatBuffersForSimulator(fileName)
                   : createNodeFromSlbFile(fileName, callback != nullptr ? *callback : NodeCreatedCallback());
        nested = true;
    } else {
        node = Node::create();
    }
    if (node == nullptr) return nullptr;
    // Runs after the nested build, so the properties given at the place of use are applied on top
    // of what the file gave its root.
    if (options != nullptr) reader->setPropsWithOptions(node, options);
    if (nested) {
        const float speed = projectOptions != nullptr ? projectOptions->innerActionSpeed() : 0.0f;
        runNestedTimeline(node, fileName, speed, inMemory);
    }
    return node;
}

void StudioLoader::runNestedTimeline(Node* nestedRoot, const std::string& filename, float speed,
                                     bool inMemoryProject) {
    studio::timeline::ActionTimelineCache* cache = studio::timeline::ActionTimelineCache::getInstance();
    studio::timeline::ActionTimeline* timeline = nullptr;
    if (inMemoryProject) {
        // The buffer ends with this block while the timeline runs on, so the cache has to take
        // what it needs from it before returning.
        const std::vector<unsigned char> buffer = convertProject(filename);
        if (!buffer.empty()) timeline = cache->createActionWithFlatBuffersData(buffer.data(), buffer.size());
    } else {
        timeline = cache->createActionWithFlatBuffersFile(filename);
    }
    if (timeline == nullptr) return;
    timeline->setTimeSpeed(speed);
    nestedRoot->runAction(timeline);
    // Leaves the timeline running but paused on frame 0, so the nested layout does not play until
    // something starts it.
    timeline->gotoFrameAndPause(0);
}

// Without options, or when no audio component can be made, the node stays as a plain one. Only
// options that fail the check drop it.
Node* StudioLoader::buildAudioNode(const flatbuffers::Table* options) {
    Node* node = Node::create();
    if (node == nullptr || options == nullptr) return node;
    studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
    if (!reader->verifyOptions(*currentBuild()->verifier, options)) {
        printLog("StudioLoader: the options of an audio node in %s are damaged; the node is dropped",
                 currentBuild()->fullPath.c_str());
        return nullptr;
    }
    if (Component* audio = reader->createComAudioWithOptions(options)) {
        node->addComponent(audio);
        reader->setPropsWithOptions(node, options);
    }
    return node;
}

// Reports children from the bottom up: with A holding B and B holding C, the callback gets C, then
// B. A is reported only if it is itself a child in an enclosing walk, as the root of a nested file
// is.
void StudioLoader::attachChildren(Node* node, const studio::SlbNodeTree* tree,
                                  const NodeCreatedCallback* callback) {
    const auto* children = tree->children();
    if (children == nullptr) return;
    const ChildSlots slots(node);
    for (const studio::SlbNodeTree* childTree : *children) {
        Node* child = buildTree(childTree, callback);
        if (child == nullptr) continue;
        const ChildSlots::Placed placed = slots.place(child);
        if (placed == ChildSlots::Placed::Plain) node->addChild(child);
        // A child left out goes with the autorelease pool: the timelines of nested layouts inside it
        // must not keep it alive.
        if (placed == ChildSlots::Placed::Refused) child->cleanup();
        // Called for a refused child as well, after its cleanup; for a plain child the parent is
        // already set.
        if (callback != nullptr && *callback) (*callback)(child);
    }
}

// Copies the custom property and the callback names of a layout file to the widget. A failed check
// leaves only these unset; the node stays.
void StudioLoader::applyWidgetStep(Node* node, const flatbuffers::Table* options) {
    auto* widget = dynamic_cast<ui::Widget*>(node);
    if (widget == nullptr || options == nullptr) return;
    // Field 0 of every per-class table is the common options; checked as such here, since a reader
    // may have declared its field 0 as something else.
    flatbuffers::Verifier& verifier = *currentBuild()->verifier;
    // A table's field i has its vtable slot at 4 + 2 * i, so field 0 is at 4 and field 1 would be
    // at 6.
    constexpr flatbuffers::voffset_t kCommonOptions = 4;
    // This proves only that the offset may be followed, and passes if the field is absent, hence
    // the null test below. The table it leads to needs its own Verify before a string is read.
    if (!options->VerifyOffset(verifier, kCommonOptions)) return;
    const auto* common = options->GetPointer<const studio::SlbWidgetOptions*>(kCommonOptions);
    if (common == nullptr || !common->Verify(verifier)) return;
    if (common->customProperty() != nullptr) widget->setCustomProperty(common->customProperty()->str());
    if (common->callBackName() != nullptr) widget->setCallbackName(common->callBackName()->str());
    if (common->callBackType() != nullptr) widget->setCallbackType(common->callBackType()->str());
}

// The stack and _callbackRoot change together, so that the current root is the top of the stack
// while a layout file is built.
void StudioLoader::pushCallbackRoot(Node* node) {
    _callbackRootStack.pushBack(node);
    _callbackRoot = node;
}

// Only ever shrinks the stack. If a file began at size 1 and pushed two roots, both are popped and
// the one left becomes current again; with size 0 the root becomes null.
void StudioLoader::restoreCallbackRootStack(std::size_t size) {
    while (static_cast<std::size_t>(_callbackRootStack.size()) > size) _callbackRootStack.popBack();
    _callbackRoot = _callbackRootStack.empty() ? nullptr : _callbackRootStack.back();
}

}  // namespace bolt
