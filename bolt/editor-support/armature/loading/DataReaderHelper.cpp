/*
 * Loads armature data into the ArmatureDataManager: a file's bytes are read whole, its kind is
 * told from its extension, and the content becomes armature, animation and texture records. The
 * XML form is walked top down, each reader building one record, calling the reader of the level
 * below and returning a record its caller owns. Finished top-level records go to the manager
 * through handOver, under the manager's lock, because loadContent also runs on a worker thread for
 * queued files. Armatures must reach the manager before the animations that name them are read.
 * One LoadContext carries the file's paths, versions and record budget through the whole load.
 */
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/XmlErrors.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace studio {

// One list for direct and queued loads, compared by exact text, so two spellings of one path count
// as two files.
std::vector<std::string> DataReaderHelper::s_loadedFiles;

namespace armature_xml_detail {

using tinyxml2::XMLElement;

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegreesToRadians = 0.017453292f;
// The tool version from which positions and pivots are read from the "bolt_" keys.
constexpr float kPrefixedKeysVersion = 2.0f;

// Holds the one reference that purge releases. The destructor clears it as well when the shared
// reader goes some other way.
DataReaderHelper* s_sharedHelper = nullptr;

// Typed attributes: `value` is written only when the attribute is present and parses.
bool readInt(const XMLElement* element, const char* name, int* value) {
    int read = 0;
    if (element->QueryIntAttribute(name, &read) != tinyxml2::XML_SUCCESS) return false;
    *value = read;
    return true;
}

bool readFloat(const XMLElement* element, const char* name, float* value) {
    float read = 0.0f;
    if (element->QueryFloatAttribute(name, &read) != tinyxml2::XML_SUCCESS) return false;
    *value = read;
    return true;
}

// A frame count from a file, held to 0..kMaxFrameCount.
bool readFrameCount(const XMLElement* element, const char* name, int* value) {
    // Goes through a local so that a missing attribute leaves the caller's value alone. A "dr" of
    // -5 is written as 0 and still returns true.
    int read = 0;
    if (!readInt(element, name, &read)) return false;
    *value = DataReaderHelper::frameCount(read);
    return true;
}

void readText(const XMLElement* element, const char* name, std::string* value) {
    if (const char* text = element->Attribute(name)) *value = text;
}

// "twE": the text "NaN" is linear; the editor's 2 is the engine's sine in-out (3).
void readEasing(const XMLElement* element, int32_t* easingType) {
    // The "NaN" text must be caught before the integer read, which would fail on it and leave the
    // record's default instead of linear. So "NaN" gives 0, "2" gives 3, "6" stays 6, and other
    // text that is no integer changes nothing.
    const char* text = element->Attribute("twE");
    if (!text) return;
    if (std::strcmp(text, "NaN") == 0) {
        *easingType = 0;
        return;
    }
    int value = 0;
    if (readInt(element, "twE", &value)) *easingType = value == 2 ? 3 : value;
}

// Depends on the version taken from the root element, so it gives the right key only once
// loadXmlContent has read that. Version 1.6 gives "x", 2.0 gives "bolt_x".
const char* xKey(const LoadContext* context) {
    return context->xmlToolVersion >= kPrefixedKeysVersion ? "bolt_x" : "x";
}
const char* yKey(const LoadContext* context) {
    return context->xmlToolVersion >= kPrefixedKeysVersion ? "bolt_y" : "y";
}

// A colour channel from a colour transform: the percentage of 255 plus the offset, truncated. An
// absent offset adds nothing and an absent percentage keeps the whole channel. (The percentage is
// scaled as percent * 255 / 100, exact for 100: percent * 2.55 would make 254 of a full channel.)
int32_t colorChannel(const XMLElement* transform, const char* offsetName, const char* percentName) {
    int offset = 0;
    int percent = 100;
    readInt(transform, offsetName, &offset);
    readInt(transform, percentName, &percent);
    // With 50 percent and an offset of 10 this is 127.5 + 10 = 137.5, stored as 137. The result is
    // not held to 0..255: a full channel with an offset of 20 gives 275.
    const double channel = percent * 255.0 / 100.0 + offset;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    // Held to the int32 range before the cast, since converting a double outside that range is
    // undefined.
    return static_cast<int32_t>(std::min(std::max(channel, kLowest), kHighest));
}

// Lowers or raises `earlier` by a turn when it is more than half a turn from `later`.
void normaliseSkew(float later, float* earlier) {
    // With later = 3.0 and earlier = -3.0 the difference is 6.0, more than pi, so earlier becomes
    // about 3.283 and a tween between the two covers 0.283 instead of 6.0. One turn at most is
    // added or taken away.
    const double difference = static_cast<double>(later) - *earlier;
    if (difference < -kPi || difference > kPi)
        *earlier = static_cast<float>(*earlier + (difference < 0 ? -2.0 * kPi : 2.0 * kPi));
}

// Compares each child's "name" with the value passed as nameAttribute. The first match wins, and
// children without a name are passed over.
const XMLElement* childNamed(const XMLElement* parent, const char* childName, const char* nameAttribute) {
    for (const XMLElement* child = parent->FirstChildElement(childName); child;
         child = child->NextSiblingElement(childName)) {
        const char* name = child->Attribute("name");
        if (name && std::strcmp(name, nameAttribute) == 0) return child;
    }
    return nullptr;
}

}  // namespace armature_xml_detail

using namespace armature_xml_detail;

DataReaderHelper* DataReaderHelper::getInstance() {
    // Null when the allocation fails; the next call then tries again.
    if (!s_sharedHelper) s_sharedHelper = new (std::nothrow) DataReaderHelper();
    return s_sharedHelper;
}

// Empties the list too, so files loaded before can be loaded again.
void DataReaderHelper::purge() {
    s_loadedFiles.clear();
    if (s_sharedHelper) {
        DataReaderHelper* helper = s_sharedHelper;
        // Cleared before the release, which may run the destructor: a getInstance call made
        // meanwhile then makes a new reader instead of returning the one going away.
        s_sharedHelper = nullptr;
        helper->release();
    }
}

DataReaderHelper::~DataReaderHelper() {
    if (s_sharedHelper == this) s_sharedHelper = nullptr;
    // Blocks until the worker has parsed every file still queued, then lets go of the targets of
    // undelivered ones without calling them.
    finishAsyncLoads();
}

// Case counts, so "hero.XML" is NONE. What NONE means is up to the caller: a direct load ignores
// such a file, a queued one tries it as XML.
ArmatureFileKind DataReaderHelper::fileKind(const std::string& filePath) {
    const std::size_t dot = filePath.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : filePath.substr(dot);
    if (extension == ".xml") return ArmatureFileKind::XML;
    if (extension == ".json" || extension == ".ExportJson") return ArmatureFileKind::JSON;
    if (extension == ".slb") return ArmatureFileKind::BINARY;
    return ArmatureFileKind::NONE;
}

// Keeps the trailing slash so that a name can be appended as it is: "a/b/hero.xml" gives "a/b/",
// and "hero.xml" gives an empty string.
std::string DataReaderHelper::baseFilePathOf(const std::string& filePath) {
    const std::size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

// The name is judged alone, before the folder goes in front of it. A refused name leaves the path
// empty, so an earlier result cannot be taken for this one.
bool DataReaderHelper::listedFilePath(const std::string& name, const LoadContext& context, std::string* path) {
    path->clear();
    if (!bolt::isNameInsideFileTree(name)) return false;
    *path = context.baseFilePath + name;
    return true;
}

bool DataReaderHelper::isLoadedFile(const std::string& filePath) {
    return std::find(s_loadedFiles.begin(), s_loadedFiles.end(), filePath) != s_loadedFiles.end();
}

// Only lets the file be loaded again; records already handed to the manager are not touched here.
void DataReaderHelper::removeLoadedFile(const std::string& filePath) {
    auto found = std::find(s_loadedFiles.begin(), s_loadedFiles.end(), filePath);
    if (found != s_loadedFiles.end()) s_loadedFiles.erase(found);
}

void DataReaderHelper::loadFile(const std::string& filePath) {
    if (isLoadedFile(filePath)) return;
    // Recorded before reading: a file that cannot be read is not tried again until removed.
    s_loadedFiles.push_back(filePath);

    const ArmatureFileKind kind = fileKind(filePath);
    std::string content;
    readFileContent(filePath, kind, &content);
    // Empty stands for every way the read can fail: not found, no bytes, or larger than
    // kMaxFileBytes.
    if (content.empty()) return;

    // This context gets no request, which is how later steps tell a direct load from a queued one:
    // listed sprite sheets are added at once instead of being queued.
    LoadContext context;
    context.filePath = filePath;
    context.baseFilePath = baseFilePathOf(filePath);
    loadContent(kind, reinterpret_cast<const unsigned char*>(content.data()), content.size(), &context);
}

// Reports failure only by leaving the content empty. The lock is the one deliverLoadedData holds
// while it adds sprite frames, so the two never use the file system at the same time.
void DataReaderHelper::readFileContent(const std::string& filePath, ArmatureFileKind kind, std::string* content) {
    content->clear();
    std::lock_guard<std::mutex> lock(_fileReadMutex);
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    if (!files) return;
    const std::string fullPath = files->fullPathOrWarn("ArmatureDataManager", filePath);
    if (fullPath.empty()) return;
    const long size = files->getFileSize(fullPath);
    // Checked before reading, so that an oversized file is never brought into memory.
    if (size <= 0 || static_cast<unsigned long>(size) > kMaxFileBytes) return;
    ssize_t read = 0;
    unsigned char* bytes = files->getFileData(filePath, kind == ArmatureFileKind::BINARY ? "rb" : "r", &read);
    if (!bytes) return;
    // The count is tested again because it comes from the read itself, which need not agree with
    // the size asked for earlier.
    if (read > 0 && static_cast<std::size_t>(read) <= kMaxFileBytes)
        content->assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(read));
    // The buffer belongs to this method once getFileData returns it, and is freed even when
    // nothing was copied from it.
    std::free(bytes);
}

// Runs on the calling thread for direct loads and on the pool's worker for queued ones, so
// whatever it reaches must take the manager's lock before touching shared records.
void DataReaderHelper::loadContent(ArmatureFileKind kind, const unsigned char* bytes, std::size_t size,
                                   LoadContext* context) {
    if (!bytes || size == 0 || size > kMaxFileBytes) return;
    // Filled afresh for each content and shared by all levels: armatures, bones, displays, tracks,
    // frames, textures, contours and even contour vertices draw on the same budget.
    context->recordBudget = kMaxRecordsPerFile;
    switch (kind) {
        case ArmatureFileKind::XML: {
            const char* text = reinterpret_cast<const char*>(bytes);
            // XML text ends at the first zero byte, if there is one, and the copy gives the parser
            // a terminated string that the raw bytes need not be. JSON below gets all the bytes.
            loadXmlContent(std::string(text, strnlen(text, size)), context);
            break;
        }
        case ArmatureFileKind::JSON:
            loadJsonContent(std::string(reinterpret_cast<const char*>(bytes), size), context);
            break;
        case ArmatureFileKind::BINARY:
            loadBinaryContent(bytes, size, context);
            break;
        case ArmatureFileKind::NONE:
            break;
    }
}

std::unique_lock<std::recursive_mutex> DataReaderHelper::lockManagerForLoad(const LoadContext* /*context*/) {
    // Synchronous loads take it too: a record's reference count is shared with a loader thread
    // that may be replacing (releasing) a record of the same name.
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // The caller has to keep the returned lock in a variable for as long as it uses the manager or
    // a shared record. Without a manager the lock is empty and holds nothing. The mutex is
    // recursive, so a thread that already has it may take it again.
    return manager ? manager->lock() : std::unique_lock<std::recursive_mutex>();
}

bool DataReaderHelper::autoLoadsSpriteSheets(const LoadContext* context) {
    // A queued file keeps the switch as it was when it was queued.
    if (context->request != nullptr) return context->request->autoLoadSpriteFile;
    // A direct load asks the manager each time, so a change of the switch between two loads counts
    // for the second.
    auto lock = lockManagerForLoad(context);
    return ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

// Gives up the reference the reader returned, under the same lock as the add, so the count is not
// changed while another thread replaces the record. The caller must not use the pointer
// afterwards.
void DataReaderHelper::handOver(ArmatureData* armature, LoadContext* context) {
    auto lock = lockManagerForLoad(context);
    ArmatureDataManager::getInstance()->addArmatureData(armature->name, armature, context->filePath);
    armature->release();
}

void DataReaderHelper::handOver(AnimationData* animation, LoadContext* context) {
    auto lock = lockManagerForLoad(context);
    ArmatureDataManager::getInstance()->addAnimationData(animation->name, animation, context->filePath);
    animation->release();
}

// Unlike armatures and animations, a texture can arrive here without a name in the file, and is
// then added under the name its new record started with.
void DataReaderHelper::handOver(TextureData* texture, LoadContext* context) {
    auto lock = lockManagerForLoad(context);
    ArmatureDataManager::getInstance()->addTextureData(texture->name, texture, context->filePath);
    texture->release();
}

void DataReaderHelper::warnUnreadable(const LoadContext& context, const char* form, const std::string& why) {
    const char* name = context.filePath.empty() ? "(armature data)" : context.filePath.c_str();
    BOLT_LOG_WARN("ArmatureDataManager: \"%s\" is not valid %s: %s", name, form, why.c_str());
    // Content that came without a path is only logged; there is no file to mark.
    if (context.filePath.empty()) return;
    auto lock = lockManagerForLoad(&context);
    if (ArmatureDataManager* manager = ArmatureDataManager::getInstance())
        manager->markConfigFileUnreadable(context.filePath);
}

void DataReaderHelper::loadXmlContent(const std::string& text, LoadContext* context) {
    tinyxml2::XMLDocument document;
    // A text that does not parse adds nothing at all, since no record has been handed over yet.
    // Elements that merely lack a needed attribute are skipped one by one instead, without a
    // warning.
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        warnUnreadable(*context, "XML", bolt::xmlErrorText(document));
        return;
    }
    const XMLElement* root = document.RootElement();
    if (!root) return;
    // Must come before any record is read, because the names of the position and pivot keys depend
    // on it. Without the attribute the context keeps the version it started with.
    readFloat(root, "version", &context->xmlToolVersion);

    // Armatures go first, each handed over before the next is read: readAnimation looks its
    // armature up in the manager and drops the tracks of bones it cannot find there.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* element = armatures->FirstChildElement("armature"); element;
             element = element->NextSiblingElement("armature")) {
            if (ArmatureData* armature = readArmature(element, context)) handOver(armature, context);
        }
    }
    // The armature of an animation may also come from a file loaded earlier, as it is looked up by
    // name in the manager and not in this document.
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* element = animations->FirstChildElement("animation"); element;
             element = element->NextSiblingElement("animation")) {
            if (AnimationData* animation = readAnimation(element, context)) handOver(animation, context);
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* element = atlas->FirstChildElement("SubTexture"); element;
             element = element->NextSiblingElement("SubTexture")) {
            if (TextureData* texture = readTexture(element, context)) handOver(texture, context);
        }
    }
}

ArmatureData* DataReaderHelper::readArmature(const XMLElement* element, LoadContext* context) {
    const char* name = element->Attribute("name");
    // The name is tested first, so a nameless element costs nothing from the budget.
    if (!name || !takeRecord(context)) return nullptr;
    auto armature = detail::newRecord<ArmatureData>();
    armature->name = name;
    for (const XMLElement* boneElement = element->FirstChildElement("b"); boneElement;
         boneElement = boneElement->NextSiblingElement("b")) {
        // The reader's own reference to the bone ends with each pass of the loop, whether or not
        // the bone was added. When the budget runs out, the armature is returned with the bones
        // read so far.
        detail::Owned<BoneData> bone(readBone(boneElement, context));
        if (bone) armature->addBoneData(bone.get());
    }
    return armature.release();
}

BoneData* DataReaderHelper::readBone(const XMLElement* element, LoadContext* context) {
    const char* name = element->Attribute("name");
    if (!name || !takeRecord(context)) return nullptr;
    auto bone = detail::newRecord<BoneData>();
    bone->name = name;
    // The parent is kept as a name and not looked up here, so a bone may come before its parent in
    // the file. An empty name means no parent when the movements are read.
    readText(element, "parent", &bone->parentName);
    int zOrder = 0;
    if (readInt(element, "z", &zOrder)) bone->zOrder = zOrder;
    // Displays keep the file's order. readDisplay refuses one only when the budget is spent, never
    // for a missing name, so no gap shifts the position of those after it.
    for (const XMLElement* displayElement = element->FirstChildElement("d"); displayElement;
         displayElement = displayElement->NextSiblingElement("d")) {
        detail::Owned<DisplayData> display(readDisplay(displayElement, context));
        if (display) bone->addDisplayData(display.get());
    }
    return bone.release();
}

DisplayData* DataReaderHelper::readDisplay(const XMLElement* element, LoadContext* context) {
    if (!takeRecord(context)) return nullptr;
    int isArmature = 0;
    detail::Owned<DisplayData> display;
    // A missing, unreadable or zero "isArmature" makes a sprite display.
    if (readInt(element, "isArmature", &isArmature) && isArmature != 0)
        display = detail::newRecord<ArmatureDisplayData>();
    else
        display = detail::newRecord<SpriteDisplayData>();
    readText(element, "name", &display->displayName);
    return display.release();
}

AnimationData* DataReaderHelper::readAnimation(const XMLElement* element, LoadContext* context) {
    const char* name = element->Attribute("name");
    if (!name || !takeRecord(context)) return nullptr;
    auto animation = detail::newRecord<AnimationData>();
    animation->name = name;

    // Held for the read: the manager may drop the armature meanwhile (another thread removing
    // its file), and the tracks are read against its bones.
    detail::Owned<ArmatureData> armature;
    {
        auto lock = lockManagerForLoad(context);
        // Lookup and retain stay under one lock: between the two, another thread could otherwise
        // release the last reference.
        if (ArmatureData* found = ArmatureDataManager::getInstance()->getArmatureData(name)) {
            found->retain();
            armature.reset(found);
        }
    }
    // Without an armature the movements are still read, with their durations and easing, but come
    // out with no tracks.
    for (const XMLElement* movementElement = element->FirstChildElement("mov"); movementElement;
         movementElement = movementElement->NextSiblingElement("mov")) {
        detail::Owned<MovementData> movement(readMovement(movementElement, armature.get(), context));
        if (movement) animation->addMovement(movement.get());
    }
    {
        // Its count is shared with the other thread, which may be replacing it.
        auto lock = lockManagerForLoad(context);
        // Let go of here, because the destructor would do it at the return, after the lock is
        // gone.
        armature.reset();
    }
    return animation.release();
}

MovementData* DataReaderHelper::readMovement(const XMLElement* element, ArmatureData* armature,
                                             LoadContext* context) {
    const char* name = element->Attribute("name");
    if (!name || !takeRecord(context)) return nullptr;
    auto movement = detail::newRecord<MovementData>();
    movement->name = name;
    // Shared by the reads below, each of which uses it only after its own attribute was found, so
    // no value carries over from one to the next.
    int value = 0;
    if (readFrameCount(element, "dr", &value)) movement->duration = value;
    if (readFrameCount(element, "to", &value)) movement->durationTo = value;
    if (readFrameCount(element, "drTW", &value)) movement->durationTween = value;
    if (readInt(element, "lp", &value)) movement->loop = value != 0;
    readEasing(element, &movement->easingType);

    for (const XMLElement* trackElement = element->FirstChildElement("b"); trackElement;
         trackElement = trackElement->NextSiblingElement("b")) {
        // The first track of a bone wins; a second one with the same name is skipped before its
        // frames are read.
        const char* boneName = trackElement->Attribute("name");
        // A track for a bone the armature lacks has nothing to animate.
        if (!boneName || movement->getMovementBoneData(boneName)) continue;
        BoneData* bone = armature ? armature->getBoneData(boneName) : nullptr;
        if (!bone) continue;
        // The parent's track is looked for in this same movement. If the bone has no parent, or
        // the parent has no track here, the frames keep the values the file gives.
        const XMLElement* parentElement =
            bone->parentName.empty() ? nullptr : childNamed(element, "b", bone->parentName.c_str());
        detail::Owned<MovementBoneData> track(readMovementBone(trackElement, parentElement, context));
        if (track) movement->addMovementBoneData(track.get());
    }
    return movement.release();
}

// Turns a list of frame lengths into frames with start indexes, pairing each with the parent frame
// that covers its start. Frames of lengths 5 and 3 start at 0 and 5, the track lasts 8, and the
// closing frame sits at 8.
MovementBoneData* DataReaderHelper::readMovementBone(const XMLElement* element, const XMLElement* parentElement,
                                                     LoadContext* context) {
    const char* name = element->Attribute("name");
    // No frame, no closing frame: a track must have one.
    if (!name || !element->FirstChildElement("f") || !takeRecord(context)) return nullptr;
    auto track = detail::newRecord<MovementBoneData>();
    readFloat(element, "sc", &track->scale);
    float delay = 0.0f;
    // Positive delays are stored one lower, so 0.3 becomes -0.7 and 1 becomes 0; zero and negative
    // ones stay as they are.
    if (readFloat(element, "dl", &delay)) track->delay = delay > 0.0f ? delay - 1.0f : delay;

    std::vector<const XMLElement*> parentFrames;
    if (parentElement) {
        for (const XMLElement* frame = parentElement->FirstChildElement("f"); frame;
             frame = frame->NextSiblingElement("f"))
            parentFrames.push_back(frame);
    }
    track->name = name;

    // Frame counts are held to kMaxFrameCount each, and so are the running sums: no overflow.
    int64_t start = 0;
    // Index of the next parent frame to take, not of the current one. With parent lengths 5 and
    // 10, a frame starting at 0 takes the first parent frame (0 to 5), and one starting at 7 moves
    // on to the second (5 to 15).
    std::size_t parentIndex = 0;
    int64_t parentStart = 0;
    int parentDuration = 0;
    const XMLElement* parentFrame = nullptr;
    for (const XMLElement* frameElement = element->FirstChildElement("f"); frameElement;
         frameElement = frameElement->NextSiblingElement("f")) {
        // The parent walk only moves forward: the parent frame whose span holds this frame's start.
        while (parentIndex < parentFrames.size() &&
               (!parentFrame || start < parentStart || start >= parentStart + parentDuration)) {
            // When the parent frames run out, the last one taken stays, so frames that start after
            // the parent's track ends are still paired with its final frame.
            parentFrame = parentFrames[parentIndex++];
            parentStart = std::min<int64_t>(parentStart + parentDuration, kMaxFrameCount);
            readFrameCount(parentFrame, "dr", &parentDuration);
        }
        detail::Owned<FrameData> frame(readFrame(frameElement, parentFrame, context));
        // The budget is spent: the track keeps the frames it has, and its duration already matches
        // them, being updated with each frame.
        if (!frame) break;
        frame->frameIndex = static_cast<int32_t>(start);
        start = std::min<int64_t>(start + frame->duration, kMaxFrameCount);
        track->duration = static_cast<float>(start);
        track->addFrameData(frame.get());
    }
    // Happens when the track itself took the last of the budget. Later steps can then count on a
    // track having at least one frame.
    if (track->frames.empty()) return nullptr;

    // Done once every frame has been made relative to its parent, so that the final skews are the
    // ones compared.
    normaliseSkews(track.get());
    addClosingFrame(track.get());
    return track.release();
}

// Attributes the element lacks leave the new record's defaults in place, which is why each value
// is stored only after its read succeeds.
FrameData* DataReaderHelper::readFrame(const XMLElement* element, const XMLElement* parentFrame,
                                       LoadContext* context) {
    if (!takeRecord(context)) return nullptr;
    auto frame = detail::newRecord<FrameData>();
    readText(element, "mov", &frame->movementName);
    readText(element, "evt", &frame->eventName);
    readText(element, "sd", &frame->soundName);
    readText(element, "sdE", &frame->soundEffectName);
    bool tweened = true;
    if (element->QueryBoolAttribute("tweenFrame", &tweened) == tinyxml2::XML_SUCCESS) frame->tweened = tweened;

    float value = 0.0f;
    if (readFloat(element, xKey(context), &value)) frame->x = value;
    // The file's y axis points down and the node's up, so y changes sign.
    if (readFloat(element, yKey(context), &value)) frame->y = -value;
    if (readFloat(element, "cX", &value)) frame->scaleX = value;
    if (readFloat(element, "cY", &value)) frame->scaleY = value;
    if (readFloat(element, "kX", &value)) frame->skewX = value * kDegreesToRadians;
    // The y skew turns the other way from the x one: 90 degrees in both gives about 1.571 for
    // skewX and -1.571 for skewY.
    if (readFloat(element, "kY", &value)) frame->skewY = value * -kDegreesToRadians;
    int number = 0;
    if (readFrameCount(element, "dr", &number)) frame->duration = number;
    if (readInt(element, "dI", &number)) frame->displayIndex = number;
    if (readInt(element, "z", &number)) frame->zOrder = number;
    if (readFloat(element, "twR", &value)) frame->tweenRotation = value;
    // Without the attribute the frame keeps its default blending; a number that is not listed here
    // falls back to premultiplied alpha.
    if (readInt(element, "bd", &number)) {
        switch (number) {
            case 3: frame->blendFunc = {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}; break;
            case 5: frame->blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_COLOR}; break;
            case 8: frame->blendFunc = bolt::BlendFunc::ADDITIVE; break;
            default: frame->blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED; break;
        }
    }
    if (const XMLElement* transform = element->FirstChildElement("colorTransform")) {
        frame->alpha = colorChannel(transform, "a", "aM");
        frame->red = colorChannel(transform, "r", "rM");
        frame->green = colorChannel(transform, "g", "gM");
        frame->blue = colorChannel(transform, "b", "bM");
        // Set only when the element is there, which tells a frame with a colour of its own from
        // one that merely has the default channels.
        frame->hasColor = true;
    }
    readEasing(element, &frame->easingType);

    if (parentFrame) {
        // Frames stored relative to the parent bone's frame at the same time.
        BaseData parent;
        if (readFloat(parentFrame, xKey(context), &value)) parent.x = value;
        if (readFloat(parentFrame, yKey(context), &value)) parent.y = value;
        // Start at zero so that a parent frame without skews counts as not skewed.
        float skewX = 0.0f, skewY = 0.0f;
        readFloat(parentFrame, "kX", &skewX);
        readFloat(parentFrame, "kY", &skewY);
        // The parent gets the same sign changes and units as the frame did above; otherwise the
        // two could not be compared. Only its position and skews are read, so its scales stay at
        // their defaults.
        parent.y = -parent.y;
        parent.skewX = skewX * kDegreesToRadians;
        parent.skewY = skewY * -kDegreesToRadians;
        TransformMath::valuesRelativeToParent(*frame, parent);
    }
    return frame.release();
}

// A missing name does not stop the record, unlike for armatures, bones and animations.
TextureData* DataReaderHelper::readTexture(const XMLElement* element, LoadContext* context) {
    if (!takeRecord(context)) return nullptr;
    auto texture = detail::newRecord<TextureData>();
    readText(element, "name", &texture->name);
    const bool prefixed = context->xmlToolVersion >= kPrefixedKeysVersion;
    float pivotX = 0.0f, pivotY = 0.0f, width = 0.0f, height = 0.0f;
    const bool hasPivotX = readFloat(element, prefixed ? "bolt_pX" : "pX", &pivotX);
    const bool hasPivotY = readFloat(element, prefixed ? "bolt_pY" : "pY", &pivotY);
    // The sizes are needed only to turn the pivot into a fraction and are not kept in the record.
    readFloat(element, "width", &width);
    readFloat(element, "height", &height);
    // The y pivot counts from the top in the file. Without a size to divide by, the default
    // (the centre) stays.
    if (hasPivotX && width > 0.0f) texture->pivotX = pivotX / width;
    // A pivot 50 from the top of a texture 200 high gives (200 - 50) / 200 = 0.75, counted from
    // the bottom.
    if (hasPivotY && height > 0.0f) texture->pivotY = (height - pivotY) / height;

    for (const XMLElement* contourElement = element->FirstChildElement("con"); contourElement;
         contourElement = contourElement->NextSiblingElement("con")) {
        detail::Owned<ContourData> contour(readContour(contourElement, context));
        if (contour) texture->addContourData(contour.get());
    }
    return texture.release();
}

ContourData* DataReaderHelper::readContour(const XMLElement* element, LoadContext* context) {
    if (!takeRecord(context)) return nullptr;
    auto contour = detail::newRecord<ContourData>();
    for (const XMLElement* vertex = element->FirstChildElement("con_vt"); vertex;
         vertex = vertex->NextSiblingElement("con_vt")) {
        // Vertices are charged like records, so one huge contour cannot grow past the file's
        // limit. When the budget ends, the contour keeps the vertices it has.
        if (!takeRecord(context)) break;
        // Set back to zero for each vertex, so a missing coordinate is 0 and not the previous
        // vertex's.
        float x = 0.0f, y = 0.0f;
        readFloat(vertex, "x", &x);
        readFloat(vertex, "y", &y);
        contour->addVertex(bolt::Vec2(x, -y));
    }
    return contour.release();
}

// To be asked before a record is made. Once it has said no, it says no for the rest of the file,
// so the load winds down with what was read up to then.
bool DataReaderHelper::takeRecord(LoadContext* context) {
    if (context->recordBudget == 0) return false;
    --context->recordBudget;
    return true;
}

// Takes 64 bits so that callers can pass the sum of two counts and have it limited before it is
// narrowed.
int32_t DataReaderHelper::frameCount(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, 0), kMaxFrameCount));
}

void DataReaderHelper::normaliseSkews(MovementBoneData* track) {
    // Goes from the last frame to the first, so that each frame is compared with a neighbour
    // already adjusted and a shift carries back along the track. Skews of 3.0, 3.1 and -3.1 become
    // about -3.283, -3.183 and -3.1. The last frame is never changed, and a track of one frame or
    // none is left alone.
    for (ssize_t later = track->frames.size() - 1; later > 0; --later) {
        FrameData* laterFrame = track->frames.at(later);
        FrameData* earlierFrame = track->frames.at(later - 1);
        normaliseSkew(laterFrame->skewX, &earlierFrame->skewX);
        normaliseSkew(laterFrame->skewY, &earlierFrame->skewY);
    }
}

// Repeats the last frame's values at the index where the track ends, so that the last frame's span
// has an end to run towards.
void DataReaderHelper::addClosingFrame(MovementBoneData* track) {
    if (track->frames.empty()) return;
    auto closing = detail::newRecord<FrameData>();
    closing->copy(track->frames.back());
    // Limited while still a float, since casting one beyond the int32 range is undefined.
    closing->frameIndex = static_cast<int32_t>(
        std::min(std::max(track->duration, 0.0f), static_cast<float>(kMaxFrameCount)));
    track->addFrameData(closing.get());
}

void DataReaderHelper::finishTrack(MovementBoneData* track, const LoadContext& context) {
    // Data older than 0.3 gets its start indexes, duration and closing frame worked out here; data
    // from 0.3 up to 1.0 only has its skews adjusted, and from 1.0 on the track is left as read.
    // XML tracks do not need this call, as readMovementBone takes the same steps itself.
    if (context.dataVersion < 0.3f) {
        // Durations are held to kMaxFrameCount each, and so is the running sum: no overflow.
        int64_t start = 0;
        for (FrameData* frame : track->frames) {
            frame->frameIndex = static_cast<int32_t>(start);
            start = frameCount(start + frame->duration);
        }
        track->duration = static_cast<float>(start);
    }
    if (context.dataVersion < 1.0f) normaliseSkews(track);
    if (context.dataVersion < 0.3f) addClosingFrame(track);
}

void DataReaderHelper::addListedSpriteSheet(const std::string& name, LoadContext* context, bool skipParticleSystems) {
    // "sheet.png" names the pair sheet.plist / sheet.png; a name without an extension is the base name.
    const std::size_t dot = name.rfind('.');
    const std::string baseName = dot == std::string::npos ? name : name.substr(0, dot);
    std::string basePath;
    // A name such as ".png" has nothing before its dot and is dropped, as is one that leads out of
    // the file tree.
    if (baseName.empty() || !listedFilePath(baseName, *context, &basePath)) return;
    if (context->request) {
        // Queued without its folder, because deliverLoadedData runs the name through
        // listedFilePath again and adds the sheet on the main thread.
        context->spriteSheetQueue.push(baseName);
        return;
    }
    const std::string plistPath = basePath + ".plist";
    // A particle system's property list is listed like a sheet, and is not one. A listed sheet
    // that is not there is named once, as the sheet is added.
    if (skipParticleSystems && bolt::FileUtils::getInstance()->isFileExist(plistPath)) {
        const bolt::ValueMap plist = bolt::FileUtils::getInstance()->getValueMapFromFile(plistPath);
        // The key "particleLifespan" is what marks a particle system's list; such a file is passed
        // over without a warning.
        if (plist.find("particleLifespan") != plist.end()) return;
    }
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plistPath, basePath + ".png", context->filePath);
}

}  // namespace studio
