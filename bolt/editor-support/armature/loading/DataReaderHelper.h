#pragma once

// Turns an armature data file into definition records and hands them to the data manager. One
// entry reads a file's content whatever its form (chosen by the file name's extension); each form
// has its own reader (XML, JSON, binary-JSON). Files arrive by hot update: sizes, counts and values
// are bounded.
//
// A file can also be loaded asynchronously: it is read on the main thread, parsed on the task
// pool's file-loading worker (whose hand-overs to the manager take the manager lock), and handed
// back on the main thread one file per frame, where its sprite sheets are loaded and the caller
// hears of the share of queued files that are done.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {
class Scheduler;
}

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class AnimationData;
class ArmatureData;
class BoneData;
class ContourData;
class DisplayData;
class FrameData;
class MovementBoneData;
class MovementData;
class TextureData;

enum class ArmatureFileKind { XML = 0, JSON = 1, BINARY = 2, NONE = 3 };

// One file queued for an asynchronous load, from queuing until it is handed back.
struct AsyncLoadRequest {
    std::string filePath;     // as the caller passed it
    std::string fileContent;  // the whole file, read when queued (empty when it cannot be read)
    ArmatureFileKind fileKind = ArmatureFileKind::XML;
    std::string baseFilePath;
    bolt::Ref* target = nullptr;            // retained while the request is pending
    bolt::SEL_SCHEDULE selector = nullptr;  // called on the target with the share of files done
    bool autoLoadSpriteFile = false;        // the manager's switch when the file was queued
};

// The working record of one load, passed to every reader function.
struct LoadContext {
    AsyncLoadRequest* request = nullptr;       // none for a synchronous load
    std::queue<std::string> spriteSheetQueue;  // sheets to load later (asynchronous loads)
    float contentScale = 1.0f;
    std::string filePath;      // as the caller passed it: the config file path of every record
    std::string baseFilePath;  // up to and including the last '/', else empty
    float xmlToolVersion = 0.0f;
    float dataVersion = 0.0f;
    // Records (elements) a file may still make: a file can only be so large, and this bounds
    // what it costs to read whatever it holds.
    std::size_t recordBudget = 0;
};

// Inherits Ref privately: the scheduler needs a target object, scripts never see this one.
class DataReaderHelper : private bolt::Ref {
public:
    // Larger files are not read.
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
    // Records one file may make (bones, displays, movements, tracks, frames, textures,
    // contours and vertices together).
    static constexpr std::size_t kMaxRecordsPerFile = 1u << 18;
    // Frame counts (durations, frame indices) read from files are held to this.
    static constexpr int32_t kMaxFrameCount = 1 << 24;

    static DataReaderHelper* getInstance();
    // Empties the loaded-file list and drops the instance.
    static void purge();

    // The kind of a file by its extension: exact, case-sensitive.
    static ArmatureFileKind fileKind(const std::string& filePath);
    // The path up to and including its last '/', empty when there is none.
    static std::string baseFilePathOf(const std::string& filePath);
    // A file name that a data file lists (a sprite sheet, a config file), joined to the base path
    // of the file that lists it. False for a name that leads outside the bundle or the update
    // folder (an absolute path, a ".." climb).
    static bool listedFilePath(const std::string& name, const LoadContext& context, std::string* path);

    // Reads the file once; a path loaded before (exactly as passed) is not read again.
    void loadFile(const std::string& filePath);
    // Reads the file now and parses it off the main thread; on a later frame, on the main thread,
    // loads the sheets the file listed, then calls the selector on the target with the share of
    // queued files that are done. A path loaded or queued before answers at once, reading nothing.
    // The target is retained until then. A sheet given by the image and plist paths is not loaded
    // here: the manager adds it when it queues the file (a file loaded before is not handed back),
    // and loading it again would do the work, and report a missing sheet, twice.
    void loadFileAsync(const std::string& imagePath, const std::string& plistPath,
                       const std::string& filePath, bolt::Ref* target, bolt::SEL_SCHEDULE selector);
    // Files queued and not yet handed back.
    uint64_t getPendingCount() const { return _pendingCount; }
    // Files queued since the pending count was last 0.
    uint64_t getTotalCount() const { return _totalCount; }
    static void removeLoadedFile(const std::string& filePath);
    static bool isLoadedFile(const std::string& filePath);

    // Reads one file's content of the given form and adds its records to the manager.
    static void loadContent(ArmatureFileKind kind, const unsigned char* bytes, std::size_t size,
                            LoadContext* context);
    // The text up to its first zero byte.
    static void loadXmlContent(const std::string& text, LoadContext* context);
    // JSON text, after a UTF-8 byte-order mark when there is one.
    static void loadJsonContent(const std::string& text, LoadContext* context);
    // A binary-JSON image (copied: the reader does not keep or change `bytes`).
    static void loadBinaryContent(const unsigned char* bytes, std::size_t size, LoadContext* context);
    // The one warning for a file whose text is not `form` (XML, JSON): its name, then `why`
    // (where the text breaks and what is wrong there).
    static void warnUnreadable(const LoadContext& context, const char* form, const std::string& why);

    // One element each; a new record with one reference owned by the caller, null when the
    // element is refused (no required name, record budget spent).
    static ArmatureData* readArmature(const tinyxml2::XMLElement* element, LoadContext* context);
    static BoneData* readBone(const tinyxml2::XMLElement* element, LoadContext* context);
    static DisplayData* readDisplay(const tinyxml2::XMLElement* element, LoadContext* context);
    static AnimationData* readAnimation(const tinyxml2::XMLElement* element, LoadContext* context);
    static MovementData* readMovement(const tinyxml2::XMLElement* element, ArmatureData* armature,
                                      LoadContext* context);
    static MovementBoneData* readMovementBone(const tinyxml2::XMLElement* element,
                                              const tinyxml2::XMLElement* parentElement, LoadContext* context);
    static FrameData* readFrame(const tinyxml2::XMLElement* element, const tinyxml2::XMLElement* parentFrame,
                                LoadContext* context);
    static TextureData* readTexture(const tinyxml2::XMLElement* element, LoadContext* context);
    static ContourData* readContour(const tinyxml2::XMLElement* element, LoadContext* context);

    // The rules every form shares for a finished track: skews of neighbouring frames brought
    // within half a turn of each other (from the last frame back), and a closing frame that
    // copies the last one at the track's end.
    static void normaliseSkews(MovementBoneData* track);
    static void addClosingFrame(MovementBoneData* track);
    // Finishes a track of the JSON forms, whose frames are all appended: data older than 0.3
    // numbers its frames by their durations, and takes both rules above; from 1.0 on neither
    // rule applies, and from 0.3 on the frames carry their own indices.
    static void finishTrack(MovementBoneData* track, const LoadContext& context);

    // Spends one record of the file's budget; false when it is spent.
    static bool takeRecord(LoadContext* context);
    // A frame count from a file, held to 0..kMaxFrameCount.
    static int32_t frameCount(int64_t value);

    // A sprite sheet a data file lists ("name.png"): its plist and image, by the name without
    // its extension, next to the data file. An asynchronous load queues the name for the main
    // thread; a synchronous one loads the sheet now, unless the plist is a particle system's.
    // A name leading outside the file tree is not loaded.
    // The binary form loads every listed name as a sheet (`skipParticleSystems` false).
    static void addListedSpriteSheet(const std::string& name, LoadContext* context, bool skipParticleSystems = true);

    // Whether the sheets a data file lists are loaded with it.
    static bool autoLoadsSpriteSheets(const LoadContext* context);

    // Records reach the manager as soon as they are read, under its config file path; the
    // reader's reference is given back.
    static void handOver(ArmatureData* armature, LoadContext* context);
    static void handOver(AnimationData* animation, LoadContext* context);
    static void handOver(TextureData* texture, LoadContext* context);

    DataReaderHelper() = default;
    ~DataReaderHelper() override;

private:
    struct AsyncLoad;
    struct AsyncJobs;
    class ParseJob;

    // The manager's lock, under which a load uses the manager and the counts of its records.
    static std::unique_lock<std::recursive_mutex> lockManagerForLoad(const LoadContext* context);
    // The whole file into content, under the file-read lock; empty when it cannot be read or is
    // larger than a data file may be.
    void readFileContent(const std::string& filePath, ArmatureFileKind kind, std::string* content);
    // Per frame on the main thread while asynchronous loads are pending: hands back one file.
    void deliverLoadedData(float dt);
    float asyncProgress() const;
    void scheduleDelivery();
    // Waits for every queued file to be parsed, drops those not handed back, stops the delivery.
    void finishAsyncLoads();
    void unscheduleDelivery();

    // Held while a file is read (synchronous loads and the loader thread's queuing and delivery).
    std::mutex _fileReadMutex;

    // Shared with the parse jobs on the task pool, which may outlive this reader by a moment.
    std::shared_ptr<AsyncJobs> _jobs;
    uint64_t _pendingCount = 0;
    uint64_t _totalCount = 0;
    // The scheduler the delivery is scheduled on (retained while it is).
    bolt::Scheduler* _deliveryScheduler = nullptr;

    static std::vector<std::string> s_loadedFiles;
};

}  // namespace studio
