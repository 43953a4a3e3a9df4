/*
 * Builds a node tree from a binary builder file. A load points the cursor at the data, then reads
 * header, string table, sequences and one root node record that recurses into its children; the
 * order is fixed, since nothing in the data allows a jump. Node loaders create each node and parse
 * its properties through the reader, while timelines go to the reader's animation manager. A
 * nested file gets its own reader and manager but shares the owner, the manager map and the node
 * budget of the top reader. A failed cursor is the common signal that ends the load at every
 * level.
 */
#include "bolt/editor-support/builder/BTBReader.h"

#include <algorithm>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/builder/NodeLoader.h"
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace builder {

namespace btb_reader_detail {

constexpr uint32_t kMagic = 0x62746269;  // "ibtb" read as a little-endian word
// One value for the whole program, not one per reader: a change made through BTBReader shows up
// for all of them.
float resolutionScale = 1.0f;

bolt::Size windowSize() {
    bolt::Director* director = bolt::Director::getInstance();
    return director ? director->getWinSize() : bolt::Size();
}

std::shared_ptr<bolt::Data> readWholeFile(const std::string& name) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    return std::make_shared<bolt::Data>(files->getDataFromFile(path));
}

// Runs over the finished tree before loadFromData stores the animation managers as user objects;
// the other way round it would wipe them.
void clearUserObjects(bolt::Node* node) {
    node->setUserObject(nullptr);
    for (bolt::Node* child : node->getChildren()) clearUserObjects(child);
}

}  // namespace btb_reader_detail

using namespace btb_reader_detail;

// The returned placeholder is autoreleased, so a caller that wants to keep it must retain it or
// add it to a parent.
BTBFile* BTBFile::create() {
    auto* file = new (std::nothrow) BTBFile();
    if (file && file->init()) {
        file->autorelease();
        return file;
    }
    delete file;
    return nullptr;
}

BTBFile::~BTBFile() {
    if (_fileRoot) _fileRoot->release();
}

void BTBFile::setFileRoot(bolt::Node* node) {
    // The new node is retained before the old one is released, so setting the node already held
    // cannot destroy it on the way.
    if (node) node->retain();
    if (_fileRoot) _fileRoot->release();
    _fileRoot = node;
}

// Of the four arguments only the library is retained here.
BTBReader::BTBReader(NodeLoaderLibrary* library, BTBMemberVariableAssigner* assigner,
                     BTBSelectorResolver* resolver, NodeLoaderListener* listener)
    : _library(library), _listener(listener), _assigner(assigner), _resolver(resolver) {
    if (_library) _library->retain();
    init();
}

// Makes the reader of a nested file. It takes over the library, the callbacks and the root path,
// but gets a fresh animation manager from init(). The owner is not copied; readNestedFile sets it
// afterwards. The link to the containing reader serves the self-nesting check, and the link to the
// load root makes all levels count nodes in one place.
BTBReader::BTBReader(BTBReader* reader)
    : _loadedSpriteSheets(reader->_loadedSpriteSheets),
      _library(reader->_library),
      _listener(reader->_listener),
      _assigner(reader->_assigner),
      _resolver(reader->_resolver),
      _rootPath(reader->_rootPath),
      _containingReader(reader),
      _nesting(reader->_nesting + 1),
      _loadRoot(&reader->loadRoot()) {
    if (_library) _library->retain();
    init();
}

BTBReader::BTBReader() {
    init();
}

BTBReader::~BTBReader() {
    bolt::HoldLinks::replace(this, _owner, static_cast<bolt::Ref*>(nullptr), bolt::HoldLinks::Link::Keeps);
    if (_library) _library->release();
    _ownerOutletNames.clear();
    _ownerCallbackNames.clear();
    _stringTable.clear();
    if (_animationManager) _animationManager->release();
}

bool BTBReader::init() {
    auto* manager = new (std::nothrow) BTBAnimationManager();
    if (!manager) return false;
    setAnimationManager(manager);
    // A new manager starts with one reference and setAnimationManager adds the reader's own, so
    // the first is given back here and the reader's is the one left.
    manager->release();
    manager->setRootContainerSize(windowSize());
    return true;
}

void BTBReader::setAnimationManager(BTBAnimationManager* manager) {
    if (!manager) {
        // Every read and every callback a file names goes through the manager.
        bolt::printLog("BTBReader::setAnimationManager: a reader keeps an animation manager; null is refused");
        return;
    }
    manager->retain();
    if (_animationManager) _animationManager->release();
    _animationManager = manager;
}

void BTBReader::setResolutionScale(float scale) {
    resolutionScale = scale;
}

float BTBReader::getResolutionScale() {
    return resolutionScale;
}

bool BTBReader::hasSuffix(const std::string& text, const std::string& suffix) {
    // The length test must come first: for a text shorter than the suffix the subtraction in the
    // next line would wrap round to a huge position.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "ui/menu.png" gives "menu.png"; a path without a slash comes back unchanged, and one that ends
// in a slash gives an empty string.
std::string BTBReader::lastPathPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot, so "menu.btb" gives "menu" and a name without a dot is returned as it is.
std::string BTBReader::stripExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

bolt::Node* BTBReader::load(const std::string& fileName) {
    return load(fileName, nullptr, windowSize());
}

bolt::Node* BTBReader::load(const std::string& fileName, bolt::Ref* owner) {
    return load(fileName, owner, windowSize());
}

// Accepts the name with or without its extension: "menu" and "menu.btbi" load the same file. An
// empty name returns at once and leaves the reader's owner and data as they were.
bolt::Node* BTBReader::load(const std::string& fileName, bolt::Ref* owner, const bolt::Size& parentSize) {
    if (fileName.empty()) return nullptr;
    const std::string name = hasSuffix(fileName, ".btbi") ? fileName : fileName + ".btbi";
    // A missing file still takes the owner and loads nothing, after the warning.
    _filePath = bolt::FileUtils::getInstance()->fullPathOrWarn("BTBReader", name);
    return loadFromData(_filePath.empty() ? std::make_shared<bolt::Data>() : readWholeFile(name), owner,
                        parentSize);
}

void BTBReader::takeData(const std::shared_ptr<bolt::Data>& data) {
    // The cursor only points into these bytes, so the reader holds the data for as long as the
    // cursor may read it.
    _data = data;
    if (_data && !_data->isNull()) {
        _cursor.reset(_data->getBytes(), static_cast<std::size_t>(_data->getSize()));
    } else {
        _cursor.reset(nullptr, 0);
    }
}

// Entry point of a top-level load. Nested files go through readNestedFile instead, so the node
// budget is reset once per load and not again for each file inside it.
bolt::Node* BTBReader::loadFromData(const std::shared_ptr<bolt::Data>& data, bolt::Ref* owner,
                                    const bolt::Size& parentSize) {
    takeData(data);
    _nodeRecordsRead = 0;
    _nodeBudgetSpent = false;
    // The reader keeps its owner; an owner that holds the reader (a screen that keeps its reader
    // as user object) is a cycle the warning names.
    if (owner != _owner)
        bolt::HoldLinks::take(this, _owner, owner, bolt::HoldLinks::Link::Keeps, "BTBReader::load");
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(_owner);

    auto map = std::make_shared<AnimationManagerMap>();
    bolt::Node* root = readFile(true, map);
    // An id of -1 means that no sequence starts by itself.
    if (root && _animationManager->getAutoPlaySequenceId() != -1) {
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(),
                                                                   0.0f);
    }
    if (!root) return nullptr;
    // The map holds the root of every file read in this load, nested ones included, each with the
    // manager of its own file. The user object is how a caller gets from such a root to its
    // animations.
    for (auto& entry : *map) {
        entry.first->setUserObject(entry.second);
        if (_scriptControlled) {
            // The two lists are filled together, so entry i of one belongs to entry i of the
            // other.
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    return root;
}

// Reads one file from the cursor, for the top reader and for nested ones alike. Null means that
// nothing was built. Only the top load passes cleanUp, because its walk from the root also reaches
// the nested trees attached below it.
bolt::Node* BTBReader::readFile(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& map) {
    if (!readHeader()) return nullptr;
    if (!readStringTable() || !readSequences()) {
        bolt::printLog("BTBReader: the file ends inside its header, strings or sequences");
        return nullptr;
    }
    // Must be set before the node records are read: a nested file met among them takes the map
    // from here and adds its own root to it.
    setAnimationManagerMap(map);
    _stoppedForLoader = false;
    bolt::Node* root = readNodeRecord(nullptr, 0);
    if (_cursor.failed()) {
        // A class without a loader has been logged as that: the file is not malformed, only not
        // readable with this library.
        if (!_stoppedForLoader) {
            bolt::printLog("BTBReader: malformed file, nothing loaded (at byte %zu of %zu)", _cursor.byteIndex(),
                           _cursor.size());
        }
        root = nullptr;
    }
    if (!root) return nullptr;
    map->insert(root, _animationManager);
    if (cleanUp) clearUserObjects(root);
    return root;
}

bool BTBReader::readHeader() {
    // No data ends the load without a message; for a missing file the warning has already been
    // given.
    if (_cursor.size() == 0) return false;
    if (_cursor.readWord() != kMagic || _cursor.failed()) return false;
    const int version = _cursor.readEncodedInt(false);
    if (_cursor.failed()) return false;
    if (version != kFileVersion) {
        bolt::printLog("WARNING! Incompatible btbi file version (file: %d reader: %d)", version,
                       kFileVersion);
        return false;
    }
    // This flag also changes the layout that follows: in a script-controlled file each node record
    // carries an extra controller name. It has to be known before the first record is read.
    _scriptControlled = _cursor.readFlagByte();
    _animationManager->setScriptControlled(_scriptControlled);
    return !_cursor.failed();
}

bool BTBReader::readStringTable() {
    // A reader used for a second load starts a fresh table: references index this file's strings.
    _stringTable.clear();
    const int count = _cursor.readEncodedInt(false);
    // The count is not used to reserve memory. Each string takes at least two bytes, so a count
    // far beyond the data just runs into the end and stops at the failed cursor.
    for (int i = 0; i < count && !_cursor.failed(); ++i) _stringTable.push_back(_cursor.readUTF8());
    return count >= 0 && !_cursor.failed();
}

// Each sequence is stored as duration, name, id, chained id, callback channel and sound channel.
// The id of the sequence to play automatically follows the whole list and is read even when the
// list is empty.
bool BTBReader::readSequences() {
    auto& sequences = _animationManager->getSequences();
    const int count = _cursor.readEncodedInt(false);
    for (int i = 0; i < count && !_cursor.failed(); ++i) {
        auto* sequence = new (std::nothrow) BTBSequence();
        if (!sequence) return false;
        sequence->autorelease();
        sequence->setDuration(_cursor.readEncodedFloat());
        sequence->setName(readStringRef());
        sequence->setSequenceId(_cursor.readEncodedInt(false));
        // The chained id and the autoplay id are read as signed values, unlike the sequence's own
        // id, so that they can hold -1.
        sequence->setChainedSequenceId(_cursor.readEncodedInt(true));
        if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence)) return false;
        if (_cursor.failed()) return false;
        // Added only once it is complete, so the manager does not get a sequence cut off by the
        // end of the data.
        sequences.pushBack(sequence);
    }
    _animationManager->setAutoPlaySequenceId(_cursor.readEncodedInt(true));
    return count >= 0 && !_cursor.failed();
}

// Each callback keyframe holds the list of name and target type. Script-controlled files also
// register the pair as one string with the manager: type 2 and name "done" give "2:done".
bool BTBReader::readCallbackKeyframesForSeq(BTBSequence* sequence) {
    BTBSequenceProperty* channel = readChannel([this](BTBKeyframe* keyframe) {
        const std::string name = readStringRef();
        const int targetType = _cursor.readEncodedInt(false);
        keyframe->setValue(bolt::Value(bolt::ValueVector{bolt::Value(name), bolt::Value(targetType)}));
        if (_scriptControlled && !_cursor.failed()) {
            _animationManager->getKeyframeCallbacks().push_back(
                bolt::Value(std::to_string(targetType) + ":" + name));
        }
    });
    if (channel) sequence->setCallbackChannel(channel);
    // A missing channel is not an error, since an empty one is also null; only the cursor tells
    // the two apart.
    return !_cursor.failed();
}

bool BTBReader::readSoundKeyframesForSeq(BTBSequence* sequence) {
    BTBSequenceProperty* channel = readChannel([this](BTBKeyframe* keyframe) {
        const std::string file = readStringRef();
        const float pitch = _cursor.readEncodedFloat();
        const float pan = _cursor.readEncodedFloat();
        const float gain = _cursor.readEncodedFloat();
        // The position in this list is the only thing that tells pitch, pan and gain apart, so the
        // order must match whatever plays the keyframe.
        keyframe->setValue(bolt::Value(
            bolt::ValueVector{bolt::Value(file), bolt::Value(pitch), bolt::Value(pan), bolt::Value(gain)}));
    });
    if (channel) sequence->setSoundChannel(channel);
    return !_cursor.failed();
}

// Reads a count and that many keyframes, each a time followed by a value that the callback reads
// from the same cursor. The callback must consume exactly its own fields, or the next keyframe
// starts in the wrong place. Returns null both for a count of zero and for a failure.
BTBSequenceProperty* BTBReader::readChannel(const std::function<void(BTBKeyframe*)>& readValue) {
    const int count = _cursor.readEncodedInt(false);
    if (count <= 0 || _cursor.failed()) return nullptr;
    auto* channel = new (std::nothrow) BTBSequenceProperty();
    if (!channel) {
        _cursor.fail();
        return nullptr;
    }
    channel->autorelease();
    for (int i = 0; i < count && !_cursor.failed(); ++i) {
        auto* keyframe = new (std::nothrow) BTBKeyframe();
        if (!keyframe) {
            _cursor.fail();
            return nullptr;
        }
        keyframe->autorelease();
        keyframe->setTime(_cursor.readEncodedFloat());
        readValue(keyframe);
        if (!_cursor.failed()) channel->getKeyframes().pushBack(keyframe);
    }
    return _cursor.failed() ? nullptr : channel;
}

bolt::SpriteFrame* BTBReader::spriteFrameOf(const std::string& sheet, const std::string& name) {
    // An empty sheet name means that the name is an image file of its own, and the frame covers
    // the whole texture: a 64 by 32 image gives the rectangle 0, 0, 64, 32.
    if (sheet.empty()) {
        bolt::Director* director = bolt::Director::getInstance();
        bolt::TextureCache* textures = director ? director->getTextureCache() : nullptr;
        bolt::Texture2D* texture = textures ? textures->addImage(_rootPath + name) : nullptr;
        if (!texture) return nullptr;
        const bolt::Size size = texture->getContentSize();
        return bolt::SpriteFrame::createWithTexture(texture, bolt::Rect(0, 0, size.width, size.height));
    }
    const std::string path = _rootPath + sheet;
    bolt::SpriteFrameCache* frames = bolt::SpriteFrameCache::getInstance();
    // insert() reports true only for a path not yet in the set, so this reader asks for each sheet
    // once however many frames it takes from it.
    if (_loadedSpriteSheets.insert(path).second) frames->addSpriteFramesWithFile(path);
    return frames->getSpriteFrameByName(name);
}

// Reads time, easing and a value whose layout depends on the property type. The type is stored
// once per property, not per keyframe, so the caller passes it in.
BTBKeyframe* BTBReader::readKeyframe(int propertyType) {
    auto* keyframe = new (std::nothrow) BTBKeyframe();
    if (!keyframe) return nullptr;
    keyframe->autorelease();
    keyframe->setTime(_cursor.readEncodedFloat());
    const int easingType = _cursor.readEncodedInt(false);
    float easingOption = 0.0f;
    // Only easing types 2 to 7 have an option in the data. Reading one for type 1 or 8 would
    // swallow the start of the value.
    if (easingType >= 2 && easingType <= 7) easingOption = _cursor.readEncodedFloat();
    keyframe->setEasingType(easingType);
    keyframe->setEasingOption(easingOption);

    bolt::Value value;
    switch (static_cast<BTBPropertyType>(propertyType)) {
        case BTBPropertyType::Position:
        case BTBPropertyType::LockedScale:
        case BTBPropertyType::FloatPair: {
            const float x = _cursor.readEncodedFloat();
            const float y = _cursor.readEncodedFloat();
            value = bolt::ValueVector{bolt::Value(x), bolt::Value(y)};
            break;
        }
        case BTBPropertyType::Degrees:
            value = _cursor.readEncodedFloat();
            break;
        case BTBPropertyType::Flag:
            value = _cursor.readFlagByte();
            break;
        case BTBPropertyType::Byte:
            value = _cursor.readRawByte();
            break;
        case BTBPropertyType::Colour: {
            const unsigned char r = _cursor.readRawByte();
            const unsigned char g = _cursor.readRawByte();
            const unsigned char b = _cursor.readRawByte();
            value = bolt::ValueMap{{"r", bolt::Value(r)}, {"g", bolt::Value(g)}, {"b", bolt::Value(b)}};
            break;
        }
        case BTBPropertyType::SpriteFrame: {
            const std::string sheet = readStringRef();
            const std::string name = readStringRef();
            // A sprite frame is kept as the keyframe's object, not its value. It may be null if
            // the image or frame is not found, and the keyframe still counts.
            if (!_cursor.failed()) keyframe->setObject(spriteFrameOf(sheet, name));
            break;
        }
        default:
            break;
    }
    if (_cursor.failed()) return nullptr;
    // The value is still null for sprite frames and for types that have no case above.
    if (!value.isNull()) keyframe->setValue(value);
    return keyframe;
}

// Counts one record against the budget of the whole load, kept in the top reader. Nested files are
// read anew for each use, so a file of 100 records used 50 times costs 5000, although each file
// alone is small. Once the budget is spent, later calls are refused too, and the message is logged
// once.
bool BTBReader::admitNodeRecord() {
    BTBReader& root = loadRoot();
    if (!root._nodeBudgetSpent && root._nodeRecordsRead < kMaxNodesPerLoad) {
        ++root._nodeRecordsRead;
        return true;
    }
    if (!root._nodeBudgetSpent) {
        bolt::printLog("BTBReader: %s and the files it nests hold more than %d nodes, nothing loaded",
                       root._filePath.empty() ? "a builder file" : root._filePath.c_str(), kMaxNodesPerLoad);
    }
    root._nodeBudgetSpent = true;
    return false;
}

// Reads one record and its subtree: class name, controller name if script-controlled, assignment,
// timelines, properties, child count, children. Null has two meanings. With a failed cursor the
// load is over; with a working one only this node is missing, and the caller goes on with the next
// record.
bolt::Node* BTBReader::readNodeRecord(bolt::Node* parent, int depth) {
    // The root has depth 0 and each nested file starts again at 0, so this bounds the recursion
    // within one file; nestingAllows bounds the files.
    if (depth > kMaxNodeDepth) {
        bolt::printLog("BTBReader: nodes nest deeper than %d levels", kMaxNodeDepth);
        _cursor.fail();
        return nullptr;
    }
    if (!admitNodeRecord()) {
        _cursor.fail();
        return nullptr;
    }
    const std::string className = readStringRef();
    // The name is present in every record of a script-controlled file and must be read each time,
    // though it is used for the root alone.
    const std::string controllerName = _scriptControlled ? readStringRef() : std::string();
    const int assignmentType = _cursor.readEncodedInt(false);
    // Type 0 means no assignment, and then the record holds no name either.
    const std::string assignmentName = assignmentType != 0 ? readStringRef() : std::string();
    if (_cursor.failed()) return nullptr;

    NodeLoader* loader = _library ? _library->findLoader(className) : nullptr;
    if (!loader) {
        // The record has no length, so nothing after it can be found: the load stops here.
        bolt::printLog("no corresponding node loader for %s", className.c_str());
        _stoppedForLoader = true;
        _cursor.fail();
        return nullptr;
    }
    bolt::Node* node = loader->loadNode(parent, this);
    if (!node) {
        _cursor.fail();
        return nullptr;
    }
    // A parent is created before its children are read, so a new manager gets the outermost node
    // of the file here.
    if (!_animationManager->getRootNode()) _animationManager->setRootNode(node);
    if (_scriptControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // Animated properties of this node, per sequence.
    _animatedProperties.clear();
    BTBAnimationManager::SequenceTimelines timelines;
    const int sequenceCount = _cursor.readEncodedInt(false);
    for (int i = 0; i < sequenceCount && !_cursor.failed(); ++i) {
        const int sequenceId = _cursor.readEncodedInt(false);
        const int propertyCount = _cursor.readEncodedInt(false);
        BTBAnimationManager::PropertyMap properties;
        for (int j = 0; j < propertyCount && !_cursor.failed(); ++j) {
            auto* property = new (std::nothrow) BTBSequenceProperty();
            if (!property) {
                _cursor.fail();
                break;
            }
            property->autorelease();
            property->setName(readStringRef());
            property->setType(_cursor.readEncodedInt(false));
            // An unknown type must stop the load, because the length of its keyframes cannot be
            // told and the rest of the record could not be found.
            if (property->getType() < 0 || property->getType() >= kBTBPropertyTypeCount) {
                bolt::printLog("Unexpected property type: '%d'!\n", property->getType());
                _cursor.fail();
                break;
            }
            _animatedProperties.insert(property->getName());
            const int keyframeCount = _cursor.readEncodedInt(false);
            for (int k = 0; k < keyframeCount && !_cursor.failed(); ++k) {
                if (BTBKeyframe* keyframe = readKeyframe(property->getType()))
                    property->getKeyframes().pushBack(keyframe);
            }
            properties.insert(property->getName(), property);
        }
        // If a sequence id occurs twice for one node, the later timelines replace the earlier
        // ones.
        timelines[sequenceId] = std::move(properties);
    }
    if (_cursor.failed()) {
        _animatedProperties.clear();
        return nullptr;
    }
    if (!timelines.empty()) _animationManager->addNodeTimelines(node, timelines);

    const bool parsed = loader->parseProperties(node, parent, this);
    _animatedProperties.clear();
    if (!parsed || _cursor.failed()) {
        // A loader that gives up may have stopped in the middle of its properties, so the position
        // is no longer usable and the whole load fails.
        _cursor.fail();
        return nullptr;
    }

    bool nestedRecord = false;
    // A record for a nested file first creates a placeholder. From here on the root of the nested
    // file takes its place, with the placeholder's transform, tag and animations.
    if (auto* placeholder = dynamic_cast<BTBFile*>(node)) {
        bolt::Node* embedded = placeholder->getFileRoot();
        if (!embedded) {
            // The nested file could not be read: the record yields nothing, its children are
            // still read past.
            node = nullptr;
        } else {
            embedded->setPosition(placeholder->getPosition());
            embedded->setRotation(placeholder->getRotation());
            embedded->setScaleX(placeholder->getScaleX());
            embedded->setScaleY(placeholder->getScaleY());
            embedded->setTag(placeholder->getTag());
            embedded->setVisible(true);
            // The timelines were stored under the placeholder above; left there, they would drive
            // a node that is not in the tree.
            _animationManager->moveAnimationsFromNode(placeholder, embedded);
            // The embedded root outlives the placeholder through the autorelease pool until a
            // parent takes it.
            embedded->retain();
            embedded->autorelease();
            placeholder->setFileRoot(nullptr);
            // Needed when the file's own root record is a nested file: the placeholder was noted
            // as root when it was created.
            if (_animationManager->getRootNode() == placeholder) _animationManager->setRootNode(embedded);
            node = embedded;
            nestedRecord = true;
        }
    }

    // Script-controlled files only collect names and nodes for later use; otherwise the node is
    // handed over at once. The target is asked first if it can assign members itself, and the
    // reader's assigner gets its turn only when the target cannot or declines.
    if (node && assignmentType != 0) {
        if (_scriptControlled) {
            if (assignmentType == static_cast<int>(BTBTargetType::Document)) {
                _animationManager->addDocumentOutletName(assignmentName);
                _animationManager->addDocumentOutletNode(node);
            } else {
                // Name and node are added as a pair, because the two lists are matched by index.
                addOwnerOutletName(assignmentName);
                addOwnerOutletNode(node);
            }
        } else {
            if (bolt::Ref* target = targetOf(assignmentType)) {
                auto* assigner = dynamic_cast<BTBMemberVariableAssigner*>(target);
                if (!(assigner && assigner->assignMemberVariable(target, assignmentName, node)) &&
                    _assigner) {
                    _assigner->assignMemberVariable(target, assignmentName, node);
                }
            }
        }
    }

    bolt::ValueMap& custom = loader->getCustomProperties();
    if (node && !custom.empty() && !_scriptControlled) {
        if (auto* assigner = dynamic_cast<BTBMemberVariableAssigner*>(node)) {
            for (const auto& entry : custom) {
                // The fallback is decided for each property separately, so a node can take some
                // itself and leave others to the reader's assigner.
                if (!assigner->assignCustomProperty(node, entry.first, entry.second) && _assigner) {
                    _assigner->assignCustomProperty(node, entry.first, entry.second);
                }
            }
        }
    }
    // The values live in the loader, not in the node. They must go before the children are read,
    // or a child served by the same loader would find its parent's values.
    custom.clear();

    const int childCount = _cursor.readEncodedInt(false);
    for (int i = 0; i < childCount && !_cursor.failed(); ++i) {
        bolt::Node* child = readNodeRecord(node, depth + 1);
        // When this node is missing its children are still read, to move the cursor past them, and
        // then dropped.
        if (child && node) node->addChild(child);
    }
    if (_cursor.failed()) return nullptr;

    // Called after the children are attached, so a listener sees the finished subtree and children
    // report before their parent. The root of a nested file was already reported by its own reader
    // and is not reported twice. A node that is itself a listener takes precedence over the
    // reader's.
    if (node && !nestedRecord) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
            listener->nodeLoaded(node, loader);
        } else if (_listener) {
            _listener->nodeLoaded(node, loader);
        }
    }
    return node;
}

bool BTBReader::nestingAllows(const std::string& fullPath) const {
    if (_nesting >= kMaxFileNesting) {
        bolt::printLog("BTBReader: files nest deeper than %d levels, %s not read", kMaxFileNesting,
                       fullPath.c_str());
        return false;
    }
    // Only the chain of containing files is searched. A file that nests itself through another,
    // such as A, B, A, is refused, while the same file used twice side by side is fine. Readers
    // without a path, loaded straight from data, are passed over.
    for (const BTBReader* reader = this; reader; reader = reader->_containingReader) {
        if (!reader->_filePath.empty() && reader->_filePath == fullPath) {
            bolt::printLog("BTBReader: %s contains itself, not read", fullPath.c_str());
            return false;
        }
    }
    return true;
}

// Reads a nested file with a reader of its own and returns its root. A file that is missing,
// nested too deeply or part of a cycle gives null without failing the cursor, so the containing
// file loads without that node.
bolt::Node* BTBReader::readNestedFile(const std::string& fileName, bolt::Node* parent) {
    // The extension in the data is replaced: "menu.btb" is looked up as "menu.btbi" below the root
    // path.
    const std::string name = stripExtension(_rootPath + fileName) + ".btbi";
    const std::string fullPath = bolt::FileUtils::getInstance()->fullPathOrWarn("BTBReader", name);
    if (fullPath.empty()) return nullptr;
    if (!nestingAllows(fullPath)) return nullptr;

    auto* reader = new (std::nothrow) BTBReader(this);
    if (!reader) return nullptr;
    reader->autorelease();
    reader->_filePath = fullPath;
    // A nested file is laid out against its parent's content size, where a top-level file uses the
    // size given to load.
    reader->_animationManager->setRootContainerSize(parent ? parent->getContentSize() : bolt::Size());
    reader->takeData(readWholeFile(name));
    bolt::HoldLinks::replace(reader, reader->_owner, _owner, bolt::HoldLinks::Link::Keeps);
    reader->_animationManager->setOwner(_owner);

    // User objects are left alone here; the shared map lets the top load clear the tree and attach
    // each manager once, at the end.
    bolt::Node* root = reader->readFile(
        false, _animationManagerMap ? _animationManagerMap : std::make_shared<AnimationManagerMap>());
    // Past the budget the whole load fails, not only the nested file: the containing file stops
    // here too, and so on up to the top.
    if (loadRoot()._nodeBudgetSpent) {
        _cursor.fail();
        return nullptr;
    }
    if (root && reader->_animationManager->getAutoPlaySequenceId() != -1) {
        reader->_animationManager->runAnimationsForSequenceIdTweenDuration(
            reader->_animationManager->getAutoPlaySequenceId(), 0.0f);
    }
    // Without an owner, a script-controlled file passes the owner names and nodes of its nested
    // files up. Each level does the same, so they all end up in the top reader.
    if (reader->_scriptControlled && _scriptControlled && !_owner) {
        if (!reader->_ownerCallbackNames.empty() && !reader->_ownerCallbackNodes.empty()) {
            for (std::size_t i = 0; i < reader->_ownerCallbackNames.size(); ++i) {
                addOwnerCallbackName(reader->_ownerCallbackNames[i]);
                addOwnerCallbackNode(reader->_ownerCallbackNodes.at(static_cast<ssize_t>(i)));
            }
        }
        if (!reader->_ownerOutletNames.empty() && !reader->_ownerOutletNodes.empty()) {
            for (std::size_t i = 0; i < reader->_ownerOutletNames.size(); ++i) {
                addOwnerOutletName(reader->_ownerOutletNames[i]);
                addOwnerOutletNode(reader->_ownerOutletNodes.at(static_cast<ssize_t>(i)));
            }
        }
    }
    return root;
}

// The document is the root node of this reader's own file, not of the file that contains it. Any
// type other than document and owner gives null, which means there is nothing to assign to.
bolt::Ref* BTBReader::targetOf(int targetType) const {
    if (targetType == static_cast<int>(BTBTargetType::Document)) return _animationManager->getRootNode();
    if (targetType == static_cast<int>(BTBTargetType::Owner)) return _owner;
    return nullptr;
}

// Builds a new list on each call, so changing the result does not touch the reader's names.
bolt::ValueVector BTBReader::getOwnerOutletNames() const {
    bolt::ValueVector names;
    for (const std::string& name : _ownerOutletNames) names.push_back(bolt::Value(name));
    return names;
}

bolt::ValueVector BTBReader::getOwnerCallbackNames() const {
    bolt::ValueVector names;
    for (const std::string& name : _ownerCallbackNames) names.push_back(bolt::Value(name));
    return names;
}

void BTBReader::addOwnerOutletNode(bolt::Node* node) {
    // A null node is skipped, so a caller that has added the name must pass a real node to keep
    // both lists in step.
    if (node) _ownerOutletNodes.pushBack(node);
}

void BTBReader::addOwnerCallbackNode(bolt::Node* node) {
    if (node) _ownerCallbackNodes.pushBack(node);
}

void BTBReader::addOwnerCallbackControlEvents(int controlEvents) {
    _ownerCallbackControlEvents.push_back(bolt::Value(controlEvents));
}

// Document entries belong to one file and go to that file's animation manager, while owner entries
// stay in the reader, where readNestedFile can pass them up.
void BTBReader::addDocumentCallbackName(const std::string& name) {
    _animationManager->addDocumentCallbackName(name);
}

void BTBReader::addDocumentCallbackNode(bolt::Node* node) {
    _animationManager->addDocumentCallbackNode(node);
}

void BTBReader::addDocumentCallbackControlEvents(int controlEvents) {
    _animationManager->addDocumentCallbackControlEvents(controlEvents);
}

}  // namespace builder
