#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/network/download/Downloader.h"
#include "bolt/network/update/EventAssetsManagerEx.h"
#include "bolt/network/update/UpdateFiles.h"

namespace bolt {
namespace extension {

class Manifest;

// The hot updater: compares the local "project.manifest" with the remote version file and manifest,
// downloads the added and modified assets into its storage folder as one batch, and applies the
// update: compressed assets are extracted, removed assets deleted, "project.manifest.temp" becomes
// "project.manifest" and the storage folder and the manifest's search paths go in front of the file
// search paths. Every step is sent as an EventAssetsManagerEx under getEventName(); listen with an
// EventListenerAssetsManagerEx bound to this updater.
//
// What comes from the server is not trusted: a remote manifest whose URLs are not http(s), whose
// asset paths or search paths would leave the storage folder or that names the updater's own files
// is refused before anything is downloaded; an asset whose "md5" is a real digest is checked against
// the downloaded bytes; archive entries are checked like manifest paths.
//
// An update is applied whole or not at all. Every asset is downloaded into a staging folder
// ("project.manifest.download/") and archives are extracted into another ("project.manifest.unpack/");
// a failure up to there (a digest, a cut download, a bad archive) leaves the files of the installed
// version and its "project.manifest" as they were and ends in UpdateFailed. Once all of it is staged,
// the moves that put it in place are written to a journal ("project.manifest.commit") and carried
// out, the manifest last; an updater created after a process died half-way finishes them first.
//
// Main thread only; the downloads run on the downloader's threads and report back on the main thread.
class AssetsManagerEx : public Ref {
public:
    // Scripts read it as a plain integer (getState).
    enum class UpdateState : int {
        Initial = 0,
        VersionQueued = 1,
        DownloadingVersion = 2,
        VersionLoaded = 3,
        ManifestQueued = 4,
        DownloadingManifest = 5,
        ManifestLoaded = 6,
        NeedsUpdate = 7,
        Updating = 8,
        UpToDate = 9,
        FailedToUpdate = 10,
    };

    // Custom ids of the downloader for the version file, the remote manifest and the asset batch.
    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;
    static const std::string BATCH_UPDATE_ID;

    // manifestUrl: the manifest shipped with the application (read only); storagePath: the writable
    // folder the updates go to. Autoreleased. Whether the manifests loaded is told by the events and
    // by getLocalManifest().
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    // Asks whether an update exists (NewVersionFound or AlreadyUpToDate).
    void checkUpdate();
    // Checks if needed, then downloads and applies the update.
    void update();
    // Retries the units of the last batch that failed.
    void downloadFailedAssets();

    int getState() const { return static_cast<int>(_updateState); }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    // Null after a finished update.
    const Manifest* getRemoteManifest() const { return _remoteManifest; }

    // The name this updater's events carry: listenerIdPrefix, this object's "%p" text, '#' and a
    // serial number that no other updater of the process shares.
    const std::string& getEventName() const { return _eventName; }

    // Seconds the downloader allows for connecting (8 by default).
    void setConnectionTimeout(int seconds);

protected:
    virtual void onDownloadError(const Downloader::Error& error);
    virtual void onDownloadProgress(double total, double downloaded, const std::string& url,
                                    const std::string& customId);
    virtual void onDownloadSuccess(const std::string& srcUrl, const std::string& storagePath,
                                   const std::string& customId);

    void setUpManifests();
    void chooseLocalManifest();
    void requestVersionFile();
    void requestManifestFile();
    void applyVersionFile();
    void applyManifestFile();
    void startAssetDownloads();
    void finishUpdate();
    void downloadUnits(const Downloader::DownloadUnits& units);
    void sendUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = std::string(),
                         const std::string& message = std::string(), int curleCode = 0, int curlmCode = 0);

    static std::string ensureTrailingSlash(const std::string& path);
    static std::string parentPath(const std::string& path);

private:
    void setState(UpdateState state) { _updateState = state; }
    void releaseManifests();
    void failManifest(EventAssetsManagerEx::EventCode code, const std::string& assetId = std::string(),
                      const std::string& message = std::string(), int curleCode = 0, int curlmCode = 0);
    bool isAcceptableRemote(const Manifest* manifest, bool whole) const;
    bool sameAssets(const Manifest* a, const Manifest* b) const;
    // True for a path naming one of the updater's own files or folders in the storage folder
    // ("project.manifest", its temp, staging and journal files, "version.manifest"): an update
    // may never write them.
    static bool isReservedPath(const std::string& relative);
    static bool hasReservedPaths(const Manifest* manifest);
    // Where the asset of this relative path is downloaded to before the update is applied.
    std::string stagedPathOf(const std::string& relative) const;
    Downloader::DownloadUnit unitForAsset(const std::string& key) const;
    void markFailed(const std::string& key, const std::string& message);
    void verifyDownloadedAssets();
    void completeBatch();
    void failUpdate(const std::string& message = std::string());
    void saveTemporaryManifest(bool throttled);
    void removeStagingFolders();
    // Extracts every staged archive and lists the steps that put the update in place; false (the
    // update failed, nothing live touched) for a bad archive or files that would clash.
    bool stageUpdate(std::vector<update_files::CommitStep>* steps);
    void refuseArchive(const std::string& key, const std::string& relative);
    // Extracts a staged archive into the unpack folder; false for a bad archive (unreadable,
    // corrupt, truncated, an entry that would leave its folder or is named twice).
    bool decompressArchive(const std::string& archivePath,
                           std::vector<update_files::ExtractedEntry>* entries);

    std::string _eventName;
    UpdateState _updateState = UpdateState::Initial;
    std::shared_ptr<Downloader> _downloader;
    std::string _storagePath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _journalPath;
    std::string _manifestUrl;
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    bool _waitToUpdate = false;
    Downloader::DownloadUnits _downloadUnits;
    Downloader::DownloadUnits _failedUnits;
    float _percent = 0.0f;
    float _percentByFile = 0.0f;
    bool _totalEnabled = false;
    int _sizeCollected = 0;
    double _totalSize = 0.0;
    std::unordered_map<std::string, double> _downloadedSize;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    bool _inited = false;
    // A batch of this update has run to its end (its failed units may be retried or be none).
    bool _batchEnded = false;
    // Assets whose success came while their file was still under its ".temp" name.
    std::unordered_set<std::string> _arrivedUnits;
    // When the download states were last written to "project.manifest.temp" (steady-clock ms).
    int64_t _lastStateSaveMs = 0;
};

}  // namespace extension
}  // namespace bolt
