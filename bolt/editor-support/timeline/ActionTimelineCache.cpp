/*
 * Turns layout files into timeline actions and hands out clones of those it keeps by file name.
 * createAction picks a create method by extension; that method looks in the map, calls a load
 * method on a miss and clones the result. Loading resolves the path, reads the file, builds the
 * action and stores it only when the build succeeded, so a failed load leaves no entry and the
 * next request tries again. Binary data is read top down, from action to timeline to frame, and
 * the timeline's property name selects the frame class.
 */
#include "bolt/editor-support/timeline/ActionTimelineCache.h"

#include <memory>
#include <new>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"

namespace studio {
namespace timeline {

namespace {

// The holder is built on the first call. Both getInstance and destroyInstance work through this
// reference, so destroying the cache only empties the holder and a later getInstance can fill it
// again.
std::unique_ptr<ActionTimelineCache>& sharedCache() {
    static std::unique_ptr<ActionTimelineCache> cache;
    return cache;
}

// Takes the text after the last dot, so "ui/hero.v2.slb" gives "slb". A name without a dot comes
// back whole, which means a file called just "json" passes for a JSON file.
std::string extensionOf(const std::string& fileName) {
    const std::string::size_type dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

// A texture frame's image: a file found through the search paths (resource type 0), or a sprite
// frame name whose sheet must exist (type 1); anything else, or a file that is not there, shows
// nothing.
std::string textureNameOf(const SlbResourceData* resource) {
    if (resource == nullptr) return std::string();
    const std::string path = resource->path() != nullptr ? resource->path()->str() : std::string();
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    switch (resource->resourceType()) {
        case 0:
            // The full path is kept rather than the name from the file; TextureFrame passes it to
            // setTexture when no sprite frame has that name.
            return files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
        case 1: {
            const std::string plist =
                resource->plistFile() != nullptr ? resource->plistFile()->str() : std::string();
            // The answer is the sprite frame's name, not the sheet's path: TextureFrame looks it
            // up in the sprite frame cache on entry. The sheet is only checked for here, not
            // loaded.
            return files->isFileExist(plist) ? path : std::string();
        }
        default:
            return std::string();
    }
}

// Every frame sub-table starts with the frame index and the tween flag.
template <class Table>
Frame* placed(Frame* frame, const Table* table) {
    // The template fits each sub-table type because the two accessors have the same names in all
    // of them. Returning the base type lets the branches of readFrameWithFlatBuffers end in this
    // one call.
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
    return frame;
}

}  // namespace

ActionTimelineCache::ActionTimelineCache() = default;

// Scripts are handed the cache and can destroy it: their handle goes with it.
ActionTimelineCache::~ActionTimelineCache() {
    bolt::forgetScriptHandles(this);
}

ActionTimelineCache* ActionTimelineCache::getInstance() {
    std::unique_ptr<ActionTimelineCache>& cache = sharedCache();
    if (!cache) cache.reset(new ActionTimelineCache());
    return cache.get();
}

void ActionTimelineCache::destroyInstance() {
    // A pointer kept from an earlier getInstance dangles after this, so it has to be fetched
    // again.
    sharedCache().reset();
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    const std::string extension = extensionOf(fileName);
    if (extension == "slb") return createActionWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson") return createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
    // The lookup comes before any file access, so a cached name costs only a clone, even when its
    // file has gone. On a miss the load stores the action first, so the clone is taken from the
    // cached entry in both cases.
    ActionTimeline* action = _animationActions.at(fileName);
    if (action == nullptr) action = loadAnimationActionWithFile(fileName);
    return action != nullptr ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
    ActionTimeline* action = _animationActions.at(fileName);
    if (action == nullptr) action = loadAnimationActionWithFlatBuffersFile(fileName);
    return action != nullptr ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // A file that is not there is said to be missing, not to hold no timeline; what the cache
    // already holds under the name is still the answer.
    const std::string fullPath = files->fullPathOrWarn("ActionTimelineCache", fileName);
    if (fullPath.empty()) return _animationActions.at(fileName);
    // The file is read before this method consults the map: loadAnimationActionWithContent does
    // that, and for a cached name it ignores the text. createActionFromJson avoids the read by
    // looking in the map itself.
    return loadAnimationActionWithContent(fileName, files->getStringFromFile(fullPath));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    // The name decides, not the content: new text under a cached name is ignored until
    // removeAction or purge drops the old entry.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    ActionTimeline* action = buildActionFromJson(content);
    if (action == nullptr) {
        BOLT_LOG_WARN("ActionTimelineCache: no timeline in \"%s\": the file is not JSON", fileName.c_str());
        return nullptr;
    }
    _animationActions.insert(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
    // Answers from the map before touching the file system, so an updated file is not picked up
    // until its entry is removed.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string fullPath = files->fullPathOrWarn("ActionTimelineCache", fileName);
    if (fullPath.empty()) return nullptr;
    // The bytes live as long as this local, which outlasts the build below. The build copies
    // numbers and strings out of them, so the action does not need the buffer afterwards.
    const bolt::Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        BOLT_LOG_WARN("ActionTimelineCache: no timeline in \"%s\": the file is empty or cannot be read",
                      fileName.c_str());
        return nullptr;
    }
    ActionTimeline* action =
        createActionWithFlatBuffersData(data.getBytes(), static_cast<size_t>(data.getSize()));
    if (action == nullptr) {
        BOLT_LOG_WARN("ActionTimelineCache: no timeline in \"%s\": not a valid layout file",
                      fileName.c_str());
        return nullptr;
    }
    // The built action is autoreleased, so it is the map's reference that keeps it alive for later
    // requests.
    _animationActions.insert(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName) {
    SldToSlbConverter* converter = SldToSlbConverter::getInstance();
    converter->isSimulator = true;
    flatbuffers::FlatBufferBuilder* builder = converter->convertFileToBuilder(fileName);
    ActionTimeline* action = nullptr;
    if (builder != nullptr)
        action = createActionWithFlatBuffersData(builder->GetBufferPointer(), builder->GetSize());
    // Runs on success and failure alike. It must come after createActionWithFlatBuffersData, which
    // reads straight from the builder's memory.
    converter->deleteBuilder();
    if (action == nullptr) {
        BOLT_LOG_WARN("ActionTimelineCache: no timeline in project \"%s\"", fileName.c_str());
    }
    return action;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersData(const uint8_t* data, size_t size) {
    // Only a verified buffer is read; the verification covers the action, its timelines, their
    // frames and the animation list, so the reads below stay inside the buffer.
    if (!verifyLayoutBuffer(data, size)) return nullptr;
    // GetRoot only casts into the buffer. The root and the tables reached from it are views over
    // data, without copies or ownership, so the caller must keep the bytes alive until this method
    // returns.
    const SlbRoot* root = flatbuffers::GetRoot<SlbRoot>(data);

    ActionTimeline* action = ActionTimeline::create();
    if (action == nullptr) return nullptr;
    // A layout without an animation has no action table: it plays nothing (duration and speed 0).
    if (const SlbNodeAction* nodeAction = root->action()) {
        action->setDuration(nodeAction->duration());
        action->setTimeSpeed(nodeAction->speed());
    } else {
        action->setTimeSpeed(0.0f);
    }
    // The named ranges hang off the root, not the action table, so they are read even for a layout
    // that has no action.
    if (const auto* infos = root->animationList()) {
        for (const SlbAnimationInfo* info : *infos) {
            const std::string name = info->name() != nullptr ? info->name()->str() : std::string();
            action->addAnimationInfo(AnimationInfo(name, info->startIndex(), info->endIndex()));
        }
    }
    if (root->action() != nullptr && root->action()->timelines() != nullptr) {
        for (const SlbTimeline* table : *root->action()->timelines()) {
            // A timeline without a property name comes back null and is left out. The others are
            // still added, so one such table does not cost the whole action.
            if (Timeline* timeline = loadTimelineWithFlatBuffers(table)) action->addTimeline(timeline);
        }
    }
    return action;
}

// Builds one timeline whose frames are all of the class its property selects, which lets a tween
// read the next key frame as its own kind. An unknown property still gives a timeline, with no
// frames in it.
Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const SlbTimeline* table) {
    const std::string property = table->property() != nullptr ? table->property()->str() : std::string();
    if (property.empty()) return nullptr;
    Timeline* timeline = Timeline::create();
    if (timeline == nullptr) return nullptr;
    timeline->setActionTag(table->actionTag());
    // A missing frame list is not an error: the empty timeline keeps its action tag and is still
    // added to the action.
    if (table->frames() == nullptr) return timeline;
    for (const SlbFrame* frameTable : *table->frames()) {
        // A frame without the sub-table its property calls for carries no value: it is skipped.
        if (Frame* frame = readFrameWithFlatBuffers(property, frameTable)) timeline->addFrame(frame);
    }
    return timeline;
}

// Maps the property name to a frame class and to the one sub-table that holds its values. Names
// are compared exactly and an unlisted one gives null, so a new property needs its own branch
// here.
Frame* ActionTimelineCache::readFrameWithFlatBuffers(const std::string& property, const SlbFrame* table) {
    // Absent structs and strings leave the frame kind's initial value, which is what the project
    // converter writes for an attribute the editor left out.
    if (property == "VisibleForFrame") {
        const SlbBoolFrame* source = table->boolFrame();
        if (source == nullptr) return nullptr;
        VisibleFrame* frame = VisibleFrame::create();
        frame->setVisible(source->value());
        return placed(frame, source);
    }
    if (property == "Position") {
        const SlbPointFrame* source = table->pointFrame();
        if (source == nullptr) return nullptr;
        PositionFrame* frame = PositionFrame::create();
        if (const SlbPosition* position = source->position()) {
            frame->setPosition(bolt::Vec2(position->x(), position->y()));
        }
        return placed(frame, source);
    }
    // Three properties share the scale sub-table, whose pair means factors, skews or anchor
    // coordinates depending on the name. For RotationSkew a stored pair of (30, 45) becomes skew x
    // 30 and skew y 45.
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        const SlbScaleFrame* source = table->scaleFrame();
        if (source == nullptr) return nullptr;
        const SlbScale* pair = source->scale();
        Frame* frame = nullptr;
        if (property == "Scale") {
            ScaleFrame* scale = ScaleFrame::create();
            if (pair != nullptr) {
                scale->setScaleX(pair->scaleX());
                scale->setScaleY(pair->scaleY());
            }
            frame = scale;
        } else if (property == "RotationSkew") {
            RotationSkewFrame* skew = RotationSkewFrame::create();
            if (pair != nullptr) {
                skew->setSkewX(pair->scaleX());
                skew->setSkewY(pair->scaleY());
            }
            frame = skew;
        } else {
            AnchorPointFrame* anchor = AnchorPointFrame::create();
            if (pair != nullptr) anchor->setAnchorPoint(bolt::Vec2(pair->scaleX(), pair->scaleY()));
            frame = anchor;
        }
        return placed(frame, source);
    }
    if (property == "CColor") {
        const SlbColorFrame* source = table->colorFrame();
        if (source == nullptr) return nullptr;
        ColorFrame* frame = ColorFrame::create();
        if (const SlbColor* color = source->color())
            frame->setColor(bolt::Color3B(color->r(), color->g(), color->b()));
        return placed(frame, source);
    }
    if (property == "FrameEvent") {
        const SlbEventFrame* source = table->eventFrame();
        if (source == nullptr) return nullptr;
        EventFrame* frame = EventFrame::create();
        // An empty event name is treated like an absent one: the frame keeps its initial event.
        if (source->value() != nullptr && source->value()->size() != 0)
            frame->setEvent(source->value()->str());
        return placed(frame, source);
    }
    if (property == "FileData") {
        const SlbTextureFrame* source = table->textureFrame();
        if (source == nullptr) return nullptr;
        TextureFrame* frame = TextureFrame::create();
        // The name is resolved while loading, so a file that appears later does not reach an
        // action already in the cache.
        frame->setTextureName(textureNameOf(source->textureFile()));
        return placed(frame, source);
    }
    if (property == "Alpha" || property == "ZOrder") {
        const SlbIntFrame* source = table->intFrame();
        if (source == nullptr) return nullptr;
        if (property == "Alpha") {
            AlphaFrame* frame = AlphaFrame::create();
            // The file holds a wider integer and only its low byte is kept: 255 stays 255, 300
            // becomes 44 and -1 becomes 255.
            frame->setAlpha(static_cast<uint8_t>(static_cast<uint32_t>(source->value()) & 0xFFu));
            return placed(frame, source);
        }
        ZOrderFrame* frame = ZOrderFrame::create();
        frame->setZOrder(source->value());
        return placed(frame, source);
    }
    if (property == "ActionValue") {
        const SlbInnerActionFrame* source = table->innerActionFrame();
        if (source == nullptr) return nullptr;
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setInnerActionType(source->innerActionType());
        frame->setSingleFrameIndex(source->singleFrameIndex());
        // The flag must be set before the name, since setAnimationName refuses a name while the
        // frame is in range mode.
        frame->setEnterWithName(true);
        frame->setAnimationName(source->currentAnimationName() != nullptr
                                    ? source->currentAnimationName()->str()
                                    : std::string());
        return placed(frame, source);
    }
    return nullptr;
}

}  // namespace timeline
}  // namespace studio
