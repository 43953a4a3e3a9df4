#include "bolt/network/update/AssetsManagerEx.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <new>
#include <unordered_set>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/update/EventListenerAssetsManagerEx.h"
#include "bolt/network/update/Manifest.h"
#include "bolt/network/update/UpdateFiles.h"

namespace bolt {
namespace extension {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace assets_manager_ex_detail {

const char* const kVersionFileName = "version.manifest";
const char* const kManifestFileName = "project.manifest";
const char* const kTempManifestFileName = "project.manifest.temp";
// Every file of an update is downloaded here, below its relative path, and archives are unpacked
// into the second folder; nothing reaches its live place until the whole update is staged and good.
const char* const kDownloadFolderName = "project.manifest.download/";
const char* const kStagingFolderName = "project.manifest.unpack/";
// The list of moves that puts a staged update in place; while it exists the update is being applied.
const char* const kJournalFileName = "project.manifest.commit";
const int kConnectionTimeoutSeconds = 8;
// Download states are written back to "project.manifest.temp" at most this often while files
// arrive, so that a killed process loses little and a batch of small files writes little.
const int64_t kStateSaveIntervalMs = 500;

std::atomic<unsigned long long> updaterSerial{0};

int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The folder part of a relative path, with its '/'; empty for a name at the root.
std::string folderOf(const std::string& relative) {
    const size_t slash = relative.find_last_of('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

// The file utilities of the moment: scripts can destroy them (and a restart does) while an updater
// lives, so they are asked for at each use, never kept.
FileUtils* files() {
    return FileUtils::getInstance();
}

}  // namespace assets_manager_ex_detail

namespace detail = assets_manager_ex_detail;
using Code = EventAssetsManagerEx::EventCode;

const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager) manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _manifestUrl(manifestUrl) {
    // The address alone may come back for a later updater; the serial number never does.
    _eventName = EventListenerAssetsManagerEx::listenerIdPrefix +
                 TextUtils::format("%p", static_cast<void*>(this)) + "#" +
                 std::to_string(++detail::updaterSerial);

    _downloader = std::make_shared<Downloader>();
    _downloader->setConnectionTimeout(detail::kConnectionTimeoutSeconds);
    _downloader->errorCallback = [this](const Downloader::Error& error) { onDownloadError(error); };
    _downloader->progressCallback = [this](double total, double downloaded, const std::string& url,
                                           const std::string& customId) {
        onDownloadProgress(total, downloaded, url, customId);
    };
    _downloader->successCallback = [this](const std::string& srcUrl, const std::string& path,
                                          const std::string& customId) {
        onDownloadSuccess(srcUrl, path, customId);
    };

    _storagePath = ensureTrailingSlash(storagePath);
    if (!_storagePath.empty() && !detail::files()->createDirectory(_storagePath))
        BOLT_LOG_WARN("AssetsManagerEx: cannot create the storage folder %s", _storagePath.c_str());
    _cacheVersionPath = _storagePath + detail::kVersionFileName;
    _cacheManifestPath = _storagePath + detail::kManifestFileName;
    _tempManifestPath = _storagePath + detail::kTempManifestFileName;
    _journalPath = _storagePath + detail::kJournalFileName;

    setUpManifests();
}

AssetsManagerEx::~AssetsManagerEx() {
    // Results still on their way from the downloader's threads must reach nobody.
    _downloader->errorCallback = nullptr;
    _downloader->successCallback = nullptr;
    _downloader->progressCallback = nullptr;
    releaseManifests();
}

void AssetsManagerEx::setConnectionTimeout(int seconds) {
    _downloader->setConnectionTimeout(seconds);
}

std::string AssetsManagerEx::ensureTrailingSlash(const std::string& path) {
    if (!path.empty() && path.back() != '/') return path + "/";
    return path;
}

std::string AssetsManagerEx::parentPath(const std::string& path) {
    const size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(0, pos);
}

void AssetsManagerEx::releaseManifests() {
    if (_tempManifest && _tempManifest != _localManifest && _tempManifest != _remoteManifest)
        _tempManifest->release();
    if (_remoteManifest && _remoteManifest != _localManifest) _remoteManifest->release();
    if (_localManifest) _localManifest->release();
    _tempManifest = _remoteManifest = _localManifest = nullptr;
}

// ---- Manifests ---------------------------------------------------------------------------------------

bool AssetsManagerEx::isReservedPath(const std::string& relative) {
    // Case does not matter: the storage folder may be on a file system that ignores it.
    const std::string first = detail::lowerCase(relative.substr(0, relative.find('/')));
    for (const char* own : {detail::kManifestFileName, detail::kVersionFileName}) {
        const std::string name(own);
        if (first == name || first.compare(0, name.size() + 1, name + ".") == 0) return true;
    }
    return false;
}

bool AssetsManagerEx::hasReservedPaths(const Manifest* manifest) {
    for (const auto& asset : manifest->getAssetMap())
        if (isReservedPath(asset.second.path)) return true;
    return false;
}

std::string AssetsManagerEx::stagedPathOf(const std::string& relative) const {
    return _storagePath + detail::kDownloadFolderName + relative;
}

void AssetsManagerEx::setUpManifests() {
    _inited = true;
    // An update whose files were being put in place when the process died is finished first, so
    // that what follows sees all of it.
    if (detail::files()->isFileExist(_journalPath)) {
        std::string error;
        if (update_files::rollForward(_storagePath, _journalPath, &error))
            removeStagingFolders();
        else
            BOLT_LOG_ERROR("AssetsManagerEx: the interrupted update cannot be completed: %s", error.c_str());
    }
    _localManifest = new (std::nothrow) Manifest();
    if (_localManifest) chooseLocalManifest();

    _tempManifest = new (std::nothrow) Manifest();
    if (_tempManifest) {
        _tempManifest->parseManifestFile(_tempManifestPath);
        // A record that cannot be read, or that names paths outside the storage folder, is no record.
        if (!_tempManifest->isLoaded() || _tempManifest->hasUnsafePaths() ||
            hasReservedPaths(_tempManifest)) {
            if (detail::files()->isFileExist(_tempManifestPath))
                detail::files()->removeFile(_tempManifestPath);
            _tempManifest->release();
            _tempManifest = new (std::nothrow) Manifest();
        }
    }
    _remoteManifest = new (std::nothrow) Manifest();

    if (!_localManifest || !_tempManifest || !_remoteManifest) {
        _inited = false;
        releaseManifests();
    }
}

void AssetsManagerEx::chooseLocalManifest() {
    Manifest* cached = nullptr;
    if (detail::files()->isFileExist(_cacheManifestPath)) {
        cached = new (std::nothrow) Manifest();
        if (cached) {
            cached->parseManifestFile(_cacheManifestPath);
            if (!cached->isLoaded() || cached->hasUnsafePaths() || hasReservedPaths(cached)) {
                detail::files()->removeFile(_cacheManifestPath);
                cached->release();
                cached = nullptr;
            }
        }
    }

    _localManifest->parseManifestFile(_manifestUrl);
    if (!_localManifest->isLoaded()) {
        // A cached manifest is never used without the shipped one.
        if (cached) cached->release();
        sendUpdateEvent(Code::NoLocalManifest);
        return;
    }

    if (cached) {
        // Versions compare numerically: "1.10" is newer than "1.9".
        if (Manifest::compareVersions(_localManifest->getVersion(), cached->getVersion()) > 0) {
            // A newer application: everything downloaded for the old one is discarded.
            if (!detail::files()->removeDirectory(_storagePath))
                BOLT_LOG_WARN("AssetsManagerEx: cannot empty the storage folder %s", _storagePath.c_str());
            detail::files()->createDirectory(_storagePath);
            cached->release();
        } else {
            _localManifest->release();
            _localManifest = cached;
        }
    }
    _localManifest->applySearchPaths();
}

bool AssetsManagerEx::isAcceptableRemote(const Manifest* manifest, bool whole) const {
    std::vector<std::string> urls{manifest->getManifestFileUrl(), manifest->getVersionFileUrl()};
    if (whole) urls.push_back(manifest->getPackageUrl());
    for (const auto& url : urls) {
        if (!url.empty() && !network::TransferSecurity::isAllowedUrl(url)) {
            BOLT_LOG_WARN("AssetsManagerEx: refused a remote manifest with the URL %s", url.c_str());
            return false;
        }
    }
    if (whole && manifest->hasUnsafePaths()) {
        BOLT_LOG_WARN("AssetsManagerEx: refused a remote manifest whose paths leave the storage folder");
        return false;
    }
    if (whole && hasReservedPaths(manifest)) {
        BOLT_LOG_WARN("AssetsManagerEx: refused a remote manifest naming the updater's own files as assets");
        return false;
    }
    return true;
}

bool AssetsManagerEx::sameAssets(const Manifest* a, const Manifest* b) const {
    if (a->getPackageUrl() != b->getPackageUrl()) return false;
    const auto& left = a->getAssetMap();
    const auto& right = b->getAssetMap();
    if (left.size() != right.size()) return false;
    for (const auto& entry : left) {
        auto other = right.find(entry.first);
        if (other == right.end() || other->second.md5 != entry.second.md5 ||
            other->second.path != entry.second.path || other->second.compressed != entry.second.compressed)
            return false;
    }
    return true;
}

// ---- Script entry points -----------------------------------------------------------------------------

void AssetsManagerEx::checkUpdate() {
    if (!_inited || !_localManifest->isLoaded()) {
        sendUpdateEvent(Code::NoLocalManifest);
        return;
    }
    switch (_updateState) {
        case UpdateState::Initial:
        case UpdateState::VersionQueued:
            requestVersionFile();
            break;
        case UpdateState::UpToDate:
            sendUpdateEvent(Code::AlreadyUpToDate);
            break;
        case UpdateState::NeedsUpdate:
        case UpdateState::FailedToUpdate:
            sendUpdateEvent(Code::NewVersionFound);
            break;
        default:
            break;
    }
}

void AssetsManagerEx::update() {
    if (!_inited || !_localManifest->isLoaded()) {
        sendUpdateEvent(Code::NoLocalManifest);
        return;
    }
    _waitToUpdate = true;
    switch (_updateState) {
        case UpdateState::Initial:
            setState(UpdateState::VersionQueued);
            requestVersionFile();
            break;
        case UpdateState::VersionQueued:
            requestVersionFile();
            break;
        case UpdateState::VersionLoaded:
            applyVersionFile();
            break;
        case UpdateState::ManifestQueued:
            requestManifestFile();
            break;
        case UpdateState::ManifestLoaded:
            applyManifestFile();
            break;
        case UpdateState::NeedsUpdate:
        case UpdateState::FailedToUpdate:
            if (_remoteManifest->isLoaded()) {
                // Acts only in NeedsUpdate; failed assets are retried with downloadFailedAssets.
                startAssetDownloads();
            } else {
                setState(UpdateState::ManifestQueued);
                requestManifestFile();
            }
            break;
        case UpdateState::Updating:
        case UpdateState::UpToDate:
            _waitToUpdate = false;
            break;
        default:
            break;
    }
}

void AssetsManagerEx::downloadFailedAssets() {
    downloadUnits(_failedUnits);
}

// ---- Version file and remote manifest ----------------------------------------------------------------

void AssetsManagerEx::requestVersionFile() {
    if (_updateState != UpdateState::Initial && _updateState != UpdateState::VersionQueued) return;
    const std::string url = _localManifest->getVersionFileUrl();
    if (!url.empty()) {
        setState(UpdateState::DownloadingVersion);
        _downloader->downloadAsync(url, _cacheVersionPath, VERSION_ID);
    } else {
        setState(UpdateState::ManifestQueued);
        requestManifestFile();
    }
}

void AssetsManagerEx::requestManifestFile() {
    if (_updateState != UpdateState::ManifestQueued) return;
    const std::string url = _localManifest->getManifestFileUrl();
    if (!url.empty()) {
        setState(UpdateState::DownloadingManifest);
        _downloader->downloadAsync(url, _tempManifestPath, MANIFEST_ID);
    } else {
        failManifest(Code::ManifestDownloadFailed);
    }
}

void AssetsManagerEx::failManifest(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                   const std::string& message, int curleCode, int curlmCode) {
    // Back to the start before the event, so that a listener may try again at once.
    setState(UpdateState::Initial);
    sendUpdateEvent(code, assetId, message, curleCode, curlmCode);
}

void AssetsManagerEx::applyVersionFile() {
    if (_updateState != UpdateState::VersionLoaded) return;
    _remoteManifest->parseVersionFile(_cacheVersionPath);
    if (!_remoteManifest->isVersionLoaded()) {
        setState(UpdateState::ManifestQueued);
        requestManifestFile();
        return;
    }
    if (!isAcceptableRemote(_remoteManifest, false)) {
        failManifest(Code::ManifestParseFailed, VERSION_ID,
                     "The version file names a URL that is not http or https");
        return;
    }
    if (_localManifest->sameVersionAs(_remoteManifest)) {
        setState(UpdateState::UpToDate);
        sendUpdateEvent(Code::AlreadyUpToDate);
        return;
    }
    setState(UpdateState::NeedsUpdate);
    sendUpdateEvent(Code::NewVersionFound);
    // A listener may already have moved on (update() from inside the event).
    if (_waitToUpdate && _updateState == UpdateState::NeedsUpdate) {
        setState(UpdateState::ManifestQueued);
        requestManifestFile();
    }
}

void AssetsManagerEx::applyManifestFile() {
    if (_updateState != UpdateState::ManifestLoaded) return;
    _remoteManifest->parseManifestFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        failManifest(Code::ManifestParseFailed);
        return;
    }
    if (!isAcceptableRemote(_remoteManifest, true)) {
        // Nothing of it is kept: the next run must not resume from it either.
        detail::files()->removeFile(_tempManifestPath);
        _remoteManifest->release();
        _remoteManifest = new (std::nothrow) Manifest();
        if (!_remoteManifest) {
            _inited = false;
            releaseManifests();
        }
        failManifest(
            Code::ManifestParseFailed, MANIFEST_ID,
            "The remote manifest names a URL that is not http or https, a path outside the storage folder "
            "or one of the updater's own files");
        return;
    }
    // The download replaced the file that held the states of an interrupted update of this same
    // manifest: write them back, so that they survive until the downloads start again.
    if (_tempManifest != _remoteManifest && _tempManifest->isLoaded() &&
        _tempManifest->sameVersionAs(_remoteManifest) && sameAssets(_tempManifest, _remoteManifest))
        _tempManifest->saveDocument(_tempManifestPath);

    if (_localManifest->sameVersionAs(_remoteManifest)) {
        setState(UpdateState::UpToDate);
        sendUpdateEvent(Code::AlreadyUpToDate);
        return;
    }
    setState(UpdateState::NeedsUpdate);
    sendUpdateEvent(Code::NewVersionFound);
    if (_waitToUpdate && _updateState == UpdateState::NeedsUpdate) startAssetDownloads();
}

// ---- Asset downloads ---------------------------------------------------------------------------------

Downloader::DownloadUnit AssetsManagerEx::unitForAsset(const std::string& key) const {
    Downloader::DownloadUnit unit;
    const Manifest* source = _remoteManifest ? _remoteManifest : _tempManifest;
    const auto& assets = source->getAssetMap();
    auto it = assets.find(key);
    if (it == assets.end()) return unit;
    unit.srcUrl = source->getPackageUrl() + it->second.path;
    unit.storagePath = stagedPathOf(it->second.path);
    unit.customId = key;
    unit.resumeDownload = false;
    return unit;
}

void AssetsManagerEx::startAssetDownloads() {
    if (_updateState != UpdateState::NeedsUpdate) return;
    setState(UpdateState::Updating);
    _failedUnits.clear();
    _downloadUnits.clear();
    _totalToDownload = _totalWaitToDownload = 0;
    _percent = _percentByFile = 0.0f;
    _sizeCollected = 0;
    _totalSize = 0.0;
    _downloadedSize.clear();
    _totalEnabled = false;
    _batchEnded = false;
    _arrivedUnits.clear();

    const auto diff = _localManifest->diffAssets(_remoteManifest);

    if (_tempManifest->isLoaded() && _tempManifest != _remoteManifest &&
        _tempManifest->sameVersionAs(_remoteManifest) && sameAssets(_tempManifest, _remoteManifest)) {
        // Resume an interrupted update of this very manifest. A file recorded as downloaded must
        // still be there (and match its digest); otherwise it is fetched again.
        for (const auto& change : diff) {
            if (change.second.type == Manifest::Deleted) continue;
            const auto& assets = _tempManifest->getAssetMap();
            auto it = assets.find(change.first);
            if (it == assets.end() || it->second.downloadState != Manifest::Downloaded) continue;
            const std::string path = stagedPathOf(it->second.path);
            bool good = detail::files()->isFileExist(path);
            if (good && Manifest::looksLikeMd5(it->second.md5))
                good = Manifest::md5OfFile(path) == detail::lowerCase(it->second.md5);
            if (!good) {
                if (detail::files()->isFileExist(path)) detail::files()->removeFile(path);
                _tempManifest->setAssetState(change.first, Manifest::NotStarted);
            }
        }
        _tempManifest->collectUnfinishedUnits(&_downloadUnits);
        // Every download is staged, never written over a live file.
        for (auto& unit : _downloadUnits) {
            unit.second.storagePath = unitForAsset(unit.first).storagePath;
            detail::files()->createDirectory(parentPath(unit.second.storagePath));
        }
        _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
        saveTemporaryManifest(false);
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
        sendUpdateEvent(
            Code::UpdateProgress, "",
            TextUtils::format("Resuming from previous unfinished update, %d files remains to be finished.",
                              _totalToDownload));
        _waitToUpdate = false;
        return;
    }

    // A fresh start: whatever an earlier, other update staged is of no use.
    removeStagingFolders();
    // The remote manifest itself records the states from now on.
    if (_tempManifest != _remoteManifest && _tempManifest != _localManifest) _tempManifest->release();
    _tempManifest = _remoteManifest;

    for (const auto& asset : _remoteManifest->getAssetMap()) {
        if (diff.find(asset.first) == diff.end())
            _tempManifest->setAssetState(asset.first, Manifest::Downloaded);
    }

    if (diff.empty()) {
        // Another version with the same assets: nothing to fetch, the manifest is applied as is.
        _waitToUpdate = false;
        finishUpdate();
        return;
    }

    // Removed assets are deleted only when the update is applied, so that a failed update leaves the
    // files of the previous one in place.
    for (const auto& change : diff) {
        if (change.second.type == Manifest::Deleted) continue;
        const std::string storagePath = stagedPathOf(change.second.asset.path);
        if (!detail::files()->createDirectory(parentPath(storagePath)))
            BOLT_LOG_WARN("AssetsManagerEx: cannot create the folder of %s", storagePath.c_str());
        Downloader::DownloadUnit unit;
        unit.srcUrl = _remoteManifest->getPackageUrl() + change.second.asset.path;
        unit.storagePath = storagePath;
        unit.customId = change.first;
        unit.resumeDownload = false;
        _downloadUnits.emplace(change.first, unit);
        // Recorded as under way from the start: a run killed mid-transfer resumes its ".temp" file.
        _tempManifest->setAssetState(change.first, Manifest::Downloading);
    }
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    saveTemporaryManifest(false);
    _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
    sendUpdateEvent(Code::UpdateProgress, "",
                    TextUtils::format("Start to update %d files from remote package.", _totalToDownload));
    _waitToUpdate = false;
}

void AssetsManagerEx::downloadUnits(const Downloader::DownloadUnits& units) {
    if (!_inited) {
        sendUpdateEvent(Code::NoLocalManifest);
        return;
    }
    if (_updateState == UpdateState::Updating || !_localManifest->isLoaded() || !_remoteManifest ||
        !_remoteManifest->isLoaded())
        return;

    if (!units.empty()) {
        setState(UpdateState::Updating);
        _downloadUnits = units;
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
        return;
    }
    // No unit left to retry: the update is applied only when a batch of it has run to its end
    // (which then checks that every asset is in). Before any batch there is nothing to apply.
    if (_batchEnded && _updateState == UpdateState::FailedToUpdate) {
        setState(UpdateState::Updating);
        completeBatch();
    }
}

void AssetsManagerEx::saveTemporaryManifest(bool throttled) {
    const int64_t now = detail::steadyMilliseconds();
    if (throttled && now - _lastStateSaveMs < detail::kStateSaveIntervalMs) return;
    _lastStateSaveMs = now;
    if (!_tempManifest->saveDocument(_tempManifestPath))
        BOLT_LOG_WARN("AssetsManagerEx: cannot write the download states to %s", _tempManifestPath.c_str());
}

void AssetsManagerEx::onDownloadProgress(double total, double downloaded, const std::string& /*url*/,
                                         const std::string& customId) {
    // A listener may drop the last other reference from inside an event.
    RefPtr<AssetsManagerEx> self(this);
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        // The size may not be known yet; no percent can be made of it then.
        if (total > 0) _percent = static_cast<float>(100.0 * downloaded / total);
        sendUpdateEvent(Code::UpdateProgress, customId);
        return;
    }

    double sum = 0.0;
    auto found = _downloadedSize.find(customId);
    if (found != _downloadedSize.end()) found->second = downloaded;
    for (const auto& entry : _downloadedSize) sum += entry.second;
    if (found == _downloadedSize.end()) {
        if (_tempManifest) _tempManifest->setAssetState(customId, Manifest::Downloading);
        _downloadedSize.emplace(customId, downloaded);
        _totalSize += total;
        ++_sizeCollected;
        if (_sizeCollected == _totalToDownload) _totalEnabled = true;
    }
    if (_totalEnabled && _updateState == UpdateState::Updating && _totalSize > 0) {
        const float current = static_cast<float>(100.0 * sum / _totalSize);
        if (static_cast<int>(current) != static_cast<int>(_percent)) {
            _percent = current;
            sendUpdateEvent(Code::UpdateProgress, customId);
        }
    }
}

void AssetsManagerEx::onDownloadSuccess(const std::string& /*srcUrl*/, const std::string& storagePath,
                                        const std::string& customId) {
    // A listener may drop the last other reference from inside an event.
    RefPtr<AssetsManagerEx> self(this);
    if (customId == VERSION_ID) {
        if (_updateState != UpdateState::DownloadingVersion) return;
        setState(UpdateState::VersionLoaded);
        applyVersionFile();
    } else if (customId == MANIFEST_ID) {
        if (_updateState != UpdateState::DownloadingManifest) return;
        setState(UpdateState::ManifestLoaded);
        applyManifestFile();
    } else if (customId == BATCH_UPDATE_ID) {
        if (_updateState != UpdateState::Updating) return;
        _batchEnded = true;
        completeBatch();
    } else {
        // A file's success may come with its last byte, while it is still being written under its
        // ".temp" name: it counts as downloaded (also in the record a later run resumes from) only
        // once it is complete under its own name; otherwise the batch's end looks again.
        if (_remoteManifest && _remoteManifest->getAssetMap().count(customId)) {
            if (detail::files()->isFileExist(storagePath))
                _tempManifest->setAssetState(customId, Manifest::Downloaded);
            else
                _arrivedUnits.insert(customId);
        }
        if (_downloadUnits.count(customId)) {
            --_totalWaitToDownload;
            _percentByFile = _totalToDownload > 0
                                 ? static_cast<float>(_totalToDownload - _totalWaitToDownload) * 100.0f /
                                       static_cast<float>(_totalToDownload)
                                 : 100.0f;
            sendUpdateEvent(Code::UpdateProgress);
        }
        sendUpdateEvent(Code::AssetUpdated, customId);
        _failedUnits.erase(customId);
        if (_tempManifest) saveTemporaryManifest(true);
    }
}

void AssetsManagerEx::onDownloadError(const Downloader::Error& error) {
    // A listener may drop the last other reference from inside an event.
    RefPtr<AssetsManagerEx> self(this);
    if (error.customId == VERSION_ID) {
        // No version file: the manifest tells the version as well.
        if (_updateState != UpdateState::DownloadingVersion) return;
        setState(UpdateState::ManifestQueued);
        requestManifestFile();
    } else if (error.customId == MANIFEST_ID) {
        if (_updateState != UpdateState::DownloadingManifest) return;
        failManifest(Code::ManifestDownloadFailed, error.customId, error.message, error.curleCode,
                     error.curlmCode);
    } else {
        auto unit = _downloadUnits.find(error.customId);
        if (unit != _downloadUnits.end() && !_failedUnits.count(error.customId)) {
            Downloader::DownloadUnit retry = unit->second;
            // A transfer that failed from the start is resumed from what its ".temp" file kept; one
            // that failed while resuming (a partial file the server will not continue) starts over.
            retry.resumeDownload = !unit->second.resumeDownload;
            _failedUnits.emplace(error.customId, retry);
        }
        sendUpdateEvent(Code::AssetUpdateFailed, error.customId, error.message, error.curleCode,
                        error.curlmCode);
    }
}

void AssetsManagerEx::markFailed(const std::string& key, const std::string& message) {
    auto unit = unitForAsset(key);
    if (unit.customId.empty()) return;
    if (detail::files()->isFileExist(unit.storagePath)) detail::files()->removeFile(unit.storagePath);
    _tempManifest->setAssetState(key, Manifest::NotStarted);
    if (!_failedUnits.count(key)) {
        _failedUnits.emplace(key, unit);
        ++_totalWaitToDownload;
    }
    sendUpdateEvent(Code::AssetUpdateFailed, key, message);
}

void AssetsManagerEx::verifyDownloadedAssets() {
    // Files whose success came before they had their own name have it now, unless they failed.
    for (const auto& key : _arrivedUnits) {
        auto unit = unitForAsset(key);
        if (!unit.customId.empty() && !_failedUnits.count(key) &&
            detail::files()->isFileExist(unit.storagePath))
            _tempManifest->setAssetState(key, Manifest::Downloaded);
    }
    _arrivedUnits.clear();

    // Copied first: listeners of the events below may call back into the updater.
    std::vector<std::string> keys;
    for (const auto& unit : _downloadUnits) keys.push_back(unit.first);
    std::sort(keys.begin(), keys.end());

    for (const auto& key : keys) {
        const auto& assets = _tempManifest->getAssetMap();
        auto it = assets.find(key);
        if (it == assets.end()) continue;
        if (it->second.downloadState != Manifest::Downloaded) {
            // A unit that neither succeeded nor reported its own error (a failed group) is retried too.
            if (!_failedUnits.count(key)) {
                Downloader::DownloadUnit retry = _downloadUnits[key];
                retry.resumeDownload = true;
                _failedUnits.emplace(key, retry);
            }
            continue;
        }
        const std::string path = stagedPathOf(it->second.path);
        if (!detail::files()->isFileExist(path)) {
            markFailed(key, "Downloaded file is missing: " + path);
        } else if (Manifest::looksLikeMd5(it->second.md5) &&
                   Manifest::md5OfFile(path) != detail::lowerCase(it->second.md5)) {
            markFailed(key, "MD5 digest mismatch: " + path);
        }
    }
}

void AssetsManagerEx::completeBatch() {
    verifyDownloadedAssets();
    if (_failedUnits.empty())
        finishUpdate();
    else
        failUpdate();
}

void AssetsManagerEx::failUpdate(const std::string& message) {
    // The states survive to the next run, which resumes from them.
    saveTemporaryManifest(false);
    setState(UpdateState::FailedToUpdate);
    sendUpdateEvent(Code::UpdateFailed, "", message);
}

// ---- Applying an update ------------------------------------------------------------------------------

void AssetsManagerEx::finishUpdate() {
    // Nothing is applied blindly: every asset of the new manifest must be recorded as downloaded
    // (verified) or as unchanged.
    const auto& remoteAssets = _remoteManifest->getAssetMap();
    const auto& states = _tempManifest->getAssetMap();
    for (const auto& asset : remoteAssets) {
        auto state = states.find(asset.first);
        if (state == states.end() || state->second.downloadState != Manifest::Downloaded) {
            if (!_failedUnits.count(asset.first)) {
                auto unit = unitForAsset(asset.first);
                unit.resumeDownload = true;
                _failedUnits.emplace(asset.first, unit);
            }
        }
    }
    if (!_failedUnits.empty()) {
        failUpdate("Not every asset of the update was downloaded");
        return;
    }

    // Everything is staged and checked before the first live file changes.
    std::vector<update_files::CommitStep> steps;
    if (!stageUpdate(&steps)) return;

    // The manifest goes in place last, once every file of the update is.
    if (!_tempManifest->saveDocument(_tempManifestPath)) {
        failUpdate("Unable to write " + _tempManifestPath);
        return;
    }
    steps.push_back(
        {update_files::CommitStep::Move, detail::kTempManifestFileName, detail::kManifestFileName});
    // A file cannot replace a folder: found now, before anything moved.
    for (const auto& step : steps) {
        if (step.kind == update_files::CommitStep::Move &&
            detail::files()->isDirectoryExist(_storagePath + step.to + "/")) {
            detail::files()->removeDirectory(_storagePath + detail::kStagingFolderName);
            failUpdate("Unable to replace the folder " + _storagePath + step.to + " with a file");
            return;
        }
    }
    // Nor does any step go through a link inside the storage folder.
    const std::string link = update_files::findLinkOnTheWay(_storagePath, steps);
    if (!link.empty()) {
        BOLT_LOG_WARN("AssetsManagerEx: refused the update: %s", link.c_str());
        detail::files()->removeDirectory(_storagePath + detail::kStagingFolderName);
        failUpdate("Unable to put the update in place: " + link);
        return;
    }
    if (!update_files::writeJournal(_journalPath, steps)) {
        failUpdate("Unable to write " + _journalPath);
        return;
    }
    // From here on the update is decided: what a failure leaves undone is done by the next run.
    std::string error;
    if (!update_files::rollForward(_storagePath, _journalPath, &error)) {
        failUpdate("Unable to put the update in place (the next start completes it): " + error);
        return;
    }
    removeStagingFolders();

    Manifest* oldLocal = _localManifest;
    Manifest* oldTemp = _tempManifest;
    _localManifest = _remoteManifest;
    _remoteManifest = nullptr;
    if (oldTemp != _localManifest && oldTemp != oldLocal) oldTemp->release();
    _tempManifest = _localManifest;
    if (oldLocal != _localManifest) oldLocal->release();

    _localManifest->applySearchPaths();
    _failedUnits.clear();
    setState(UpdateState::UpToDate);
    sendUpdateEvent(Code::UpdateFinished);
}

void AssetsManagerEx::removeStagingFolders() {
    for (const char* folder : {detail::kDownloadFolderName, detail::kStagingFolderName}) {
        const std::string path = _storagePath + folder;
        if (detail::files()->isDirectoryExist(path)) detail::files()->removeDirectory(path);
    }
}

void AssetsManagerEx::refuseArchive(const std::string& key, const std::string& relative) {
    // The archive is fetched again by downloadFailedAssets.
    detail::files()->removeFile(stagedPathOf(relative));
    _tempManifest->setAssetState(key, Manifest::NotStarted);
    if (!_failedUnits.count(key)) {
        _failedUnits.emplace(key, unitForAsset(key));
        ++_totalWaitToDownload;
    }
    // Named by the path it has in the storage folder, as the manifest names it.
    sendUpdateEvent(Code::DecompressFailed, "", "Unable to decompress file " + _storagePath + relative);
}

bool AssetsManagerEx::stageUpdate(std::vector<update_files::CommitStep>* steps) {
    using update_files::CommitStep;
    const std::string unpackFolder = _storagePath + detail::kStagingFolderName;
    if (detail::files()->isDirectoryExist(unpackFolder)) detail::files()->removeDirectory(unpackFolder);

    const auto diff = _localManifest->diffAssets(_remoteManifest);
    std::vector<std::string> keys;
    for (const auto& change : diff)
        if (change.second.type != Manifest::Deleted) keys.push_back(change.first);
    std::sort(keys.begin(), keys.end());

    // Every live path the update writes, so that no two of its files land on one path.
    std::unordered_set<std::string> targets;
    auto claim = [&](const std::string& relative) { return targets.insert(relative).second; };
    bool archivesGood = true;
    bool missing = false;
    std::string conflict;
    for (const auto& key : keys) {
        const Manifest::AssetEntry& asset = diff.at(key).asset;
        const std::string staged = stagedPathOf(asset.path);
        if (!detail::files()->isFileExist(staged)) {
            // Gone since it was checked: fetched again by downloadFailedAssets.
            markFailed(key, "Downloaded file is missing: " + staged);
            missing = true;
            continue;
        }
        if (!asset.compressed) {
            if (!claim(asset.path)) conflict = asset.path;
            steps->push_back({CommitStep::Move, detail::kDownloadFolderName + asset.path, asset.path});
            continue;
        }
        std::vector<update_files::ExtractedEntry> entries;
        if (!decompressArchive(staged, &entries)) {
            archivesGood = false;
            refuseArchive(key, asset.path);
            continue;
        }
        // Entries land below the archive's own folder.
        const std::string folder = detail::folderOf(asset.path);
        bool entriesGood = true;
        std::vector<CommitStep> archiveSteps;
        for (const auto& entry : entries) {
            const std::string relative = folder + entry.name;
            if (entry.isFolder) {
                archiveSteps.push_back({CommitStep::MakeFolder, std::string(), relative});
            } else if (isReservedPath(relative)) {
                BOLT_LOG_WARN("AssetsManagerEx: the archive %s names the updater's own file %s",
                              staged.c_str(), relative.c_str());
                entriesGood = false;
            } else {
                if (!claim(relative)) conflict = relative;
                archiveSteps.push_back({CommitStep::Move, detail::kStagingFolderName + relative, relative});
            }
        }
        if (!entriesGood) {
            archivesGood = false;
            refuseArchive(key, asset.path);
            continue;
        }
        steps->insert(steps->end(), archiveSteps.begin(), archiveSteps.end());
    }
    if (!archivesGood || missing) {
        detail::files()->removeDirectory(unpackFolder);
        failUpdate();
        return false;
    }
    if (!conflict.empty()) {
        detail::files()->removeDirectory(unpackFolder);
        failUpdate("The update writes " + conflict + " twice");
        return false;
    }
    // Removed assets go once the new files are in place; a path the update writes again stays.
    for (const auto& asset : _remoteManifest->getAssetMap()) targets.insert(asset.second.path);
    for (const auto& change : diff) {
        if (change.second.type != Manifest::Deleted) continue;
        const std::string& relative = change.second.asset.path;
        if (targets.count(relative) || !Manifest::isSafeRelativePath(relative) || isReservedPath(relative))
            continue;
        steps->push_back({CommitStep::Remove, std::string(), relative});
    }
    return true;
}

bool AssetsManagerEx::decompressArchive(const std::string& archivePath,
                                        std::vector<update_files::ExtractedEntry>* entries) {
    // Archives are staged below the download folder; their entries are unpacked below the same
    // relative folder of the unpack folder.
    const std::string downloads = _storagePath + detail::kDownloadFolderName;
    if (archivePath.compare(0, downloads.size(), downloads) != 0) return false;
    const std::string destination =
        _storagePath + detail::kStagingFolderName + detail::folderOf(archivePath.substr(downloads.size()));
    std::string error;
    if (!update_files::extractArchive(archivePath, destination, entries, &error)) {
        BOLT_LOG_WARN("AssetsManagerEx: refused the archive %s: %s", archivePath.c_str(), error.c_str());
        return false;
    }
    return true;
}

// ---- Events ------------------------------------------------------------------------------------------

void AssetsManagerEx::sendUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                      const std::string& message, int curleCode, int curlmCode) {
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    // The engine's dispatcher of the moment: a script may have given the director another one, and
    // the one this updater was made under may be gone.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(&event);
}

}  // namespace extension
}  // namespace bolt
