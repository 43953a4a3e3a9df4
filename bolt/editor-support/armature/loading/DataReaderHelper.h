#pragma once

// Turns an armature data file into definition records and hands them to the data manager. One
// entry reads a file's content whatever its form (chosen by the file name's extension); each form
// has its own reader (XML, binary-JSON). Files arrive by hot update: sizes, counts and values are
// bounded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"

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
struct AsyncLoadRequest;

enum class ArmatureFileKind { XML = 0, JSON = 1, BINARY = 2, NONE = 3 };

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
    // For a load on the loader thread, the lock under which it uses the manager; none otherwise.
    static std::unique_lock<std::mutex> lockManagerForLoad(const LoadContext* context);

    // Held while a file is read (synchronous loads and the loader thread's queuing and delivery).
    std::mutex _fileReadMutex;
    // Held while a loader thread hands records to the manager.
    std::mutex _addDataMutex;

    static std::vector<std::string> s_loadedFiles;
};

}  // namespace studio
