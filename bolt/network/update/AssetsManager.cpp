#include "bolt/network/update/AssetsManager.h"

#include <curl/curl.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/update/UpdateFiles.h"

namespace bolt {
namespace extension {

// A nested named namespace is used here to allow unity builds.
namespace assets_manager_detail {

// The package is extracted here first and switched in once every entry is good; the journal lists
// the moves while they are made (see UpdateFiles.h).
const char* const kStagingFolderName = "bolt-update-staging";
const char* const kJournalName = "bolt-update-journal";
// A version file holds a short text; a longer answer is no version file, and what it holds would
// be stored in the settings.
constexpr size_t kMaxVersionTextBytes = 1024;
// The version check runs on the calling (main) thread: it may never hold a frame for longer than
// this, whatever the server does (a silent or trickling answer, an address that never connects).
constexpr long kVersionCheckSeconds = 5;
constexpr long kDefaultConnectSeconds = 10;

// The 64-bit string hash of the C++ library the stored keys were first made with: CityHash64
// (version 1.0) over the string's bytes. Keys written on the device must be found again, so this
// must never change.
namespace city {

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t k3 = 0xc949d7c7509e6557ULL;

inline uint64_t fetch64(const unsigned char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;  // little-endian, as on every machine the keys were made on
}

inline uint32_t fetch32(const unsigned char* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline uint64_t rotate(uint64_t value, int shift) {
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

inline uint64_t rotateByAtLeast1(uint64_t value, int shift) {
    return (value >> shift) | (value << (64 - shift));
}

inline uint64_t shiftMix(uint64_t value) {
    return value ^ (value >> 47);
}

inline uint64_t hashLen16(uint64_t u, uint64_t v) {
    const uint64_t kMul = 0x9ddfea08eb382d69ULL;
    uint64_t a = (u ^ v) * kMul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * kMul;
    b ^= (b >> 47);
    b *= kMul;
    return b;
}

inline uint64_t hashLen0to16(const unsigned char* s, size_t len) {
    if (len > 8) {
        const uint64_t a = fetch64(s);
        const uint64_t b = fetch64(s + len - 8);
        return hashLen16(a, rotateByAtLeast1(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        // The shift stays in 32 bits, as in the library form the keys were made with.
        const uint32_t a = fetch32(s);
        return hashLen16(len + static_cast<uint32_t>(a << 3), fetch32(s + len - 4));
    }
    if (len > 0) {
        const unsigned char a = s[0];
        const unsigned char b = s[len >> 1];
        const unsigned char c = s[len - 1];
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return shiftMix(y * k2 ^ z * k3) * k2;
    }
    return k2;
}

inline uint64_t hashLen17to32(const unsigned char* s, size_t len) {
    const uint64_t a = fetch64(s) * k1;
    const uint64_t b = fetch64(s + 8);
    const uint64_t c = fetch64(s + len - 8) * k2;
    const uint64_t d = fetch64(s + len - 16) * k0;
    return hashLen16(rotate(a - b, 43) + rotate(c, 30) + d, a + rotate(b ^ k3, 20) - c + len);
}

inline std::pair<uint64_t, uint64_t> weakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z,
                                                            uint64_t a, uint64_t b) {
    a += w;
    b = rotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

inline std::pair<uint64_t, uint64_t> weakHashLen32WithSeeds(const unsigned char* s, uint64_t a, uint64_t b) {
    return weakHashLen32WithSeeds(fetch64(s), fetch64(s + 8), fetch64(s + 16), fetch64(s + 24), a, b);
}

inline uint64_t hashLen33to64(const unsigned char* s, size_t len) {
    uint64_t z = fetch64(s + 24);
    uint64_t a = fetch64(s) + (len + fetch64(s + len - 16)) * k0;
    uint64_t b = rotate(a + z, 52);
    uint64_t c = rotate(a, 37);
    a += fetch64(s + 8);
    c += rotate(a, 7);
    a += fetch64(s + 16);
    const uint64_t vf = a + z;
    const uint64_t vs = b + rotate(a, 31) + c;
    a = fetch64(s + 16) + fetch64(s + len - 32);
    z += fetch64(s + len - 8);
    b = rotate(a + z, 52);
    c = rotate(a, 37);
    a += fetch64(s + len - 24);
    c += rotate(a, 7);
    a += fetch64(s + len - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + rotate(a, 31) + c;
    const uint64_t r = shiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return shiftMix(r * k0 + vs) * k2;
}

inline uint64_t hash64(const unsigned char* s, size_t len) {
    if (len <= 32) return len <= 16 ? hashLen0to16(s, len) : hashLen17to32(s, len);
    if (len <= 64) return hashLen33to64(s, len);

    uint64_t x = fetch64(s + len - 40);
    uint64_t y = fetch64(s + len - 16) + fetch64(s + len - 56);
    uint64_t z = hashLen16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    std::pair<uint64_t, uint64_t> v = weakHashLen32WithSeeds(s + len - 64, len, z);
    std::pair<uint64_t, uint64_t> w = weakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    len = (len - 1) & ~static_cast<size_t>(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * k1;
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

}  // namespace city

int progressTrampoline(void* data, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                       curl_off_t uploaded) {
    return assetsManagerProgressFunc(data, static_cast<int64_t>(downloadTotal),
                                     static_cast<int64_t>(downloaded), static_cast<int64_t>(uploadTotal),
                                     static_cast<int64_t>(uploaded));
}

// The common options of both transfers: connecting is bounded (libcurl's own default is minutes),
// and a stalled transfer (under 1 byte/s for 5 s) fails.
void setTransferOptions(CURL* curl, unsigned int connectionTimeout) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     connectionTimeout != 0 ? static_cast<long>(connectionTimeout) : kDefaultConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
}

// The version check blocks its caller: the whole request, connecting included, ends within
// kVersionCheckSeconds.
void setVersionCheckOptions(CURL* curl, unsigned int connectionTimeout) {
    setTransferOptions(curl, connectionTimeout);
    const long connect = connectionTimeout != 0 && connectionTimeout < kVersionCheckSeconds
                             ? static_cast<long>(connectionTimeout)
                             : kVersionCheckSeconds;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kVersionCheckSeconds);
}

// Names of the package's entries that would land on the updater's own files.
bool isOwnName(const std::string& entry) {
    const std::string first = entry.substr(0, entry.find('/'));
    // The journal's prefix covers its scratch file too.
    return first == AssetsManager::kTemporaryPackageName || first == kStagingFolderName ||
           first.compare(0, std::strlen(kJournalName), kJournalName) == 0;
}

// Performs the transfer; a transport failure or an HTTP status outside 2xx is a failure (an error
// page must never be taken for a version text or a package).
bool performTransfer(CURL* curl, const char* what, const std::string& url) {
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        BOLT_LOG_WARN("AssetsManager: %s request to %s failed: %s", what, url.c_str(),
                      curl_easy_strerror(code));
        return false;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        BOLT_LOG_WARN("AssetsManager: %s request to %s answered HTTP %ld", what, url.c_str(), status);
        return false;
    }
    return true;
}

}  // namespace assets_manager_detail

struct AssetsManager::Job {
    std::string storagePath;
    std::string packageUrl;
    std::string version;
    std::string downloadedVersion;
    CURL* curl = nullptr;
    unsigned int connectionTimeout = 0;
    Scheduler* scheduler = nullptr;
    int error = AssetsManager::NetworkError;  // why the download failed
};

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _storagePath(storagePath ? storagePath : ""),
      _packageUrl(packageUrl ? packageUrl : ""),
      _versionFileUrl(versionFileUrl ? versionFileUrl : "") {
    _storagePath = normalizeStoragePath(_storagePath);
}

AssetsManager::~AssetsManager() {
    freeTransferHandle();
    if (_shouldDeleteDelegate && _delegate) delete _delegate;
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl,
                                     const char* storagePath, std::function<void(int)> errorCallback,
                                     std::function<void(int)> progressCallback,
                                     std::function<void()> successCallback) {
    class DelegateProtocolImpl : public AssetsManagerDelegateProtocol {
    public:
        DelegateProtocolImpl(std::function<void(int)> error, std::function<void(int)> progress,
                             std::function<void()> success)
            : _error(std::move(error)), _progress(std::move(progress)), _success(std::move(success)) {}
        void onUpdateError(int errorCode) override {
            if (_error) _error(errorCode);
        }
        void onUpdateProgress(int percent) override {
            if (_progress) _progress(percent);
        }
        void onUpdateSuccess() override {
            if (_success) _success();
        }

    private:
        std::function<void(int)> _error;
        std::function<void(int)> _progress;
        std::function<void()> _success;
    };

    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    manager->_delegate = new DelegateProtocolImpl(std::move(errorCallback), std::move(progressCallback),
                                                  std::move(successCallback));
    manager->_shouldDeleteDelegate = true;
    manager->autorelease();
    return manager;
}

void AssetsManager::setPackageUrl(const char* packageUrl) {
    _packageUrl = packageUrl ? packageUrl : "";
}

void AssetsManager::setVersionFileUrl(const char* versionFileUrl) {
    _versionFileUrl = versionFileUrl ? versionFileUrl : "";
}

void AssetsManager::setStoragePath(const char* storagePath) {
    _storagePath = normalizeStoragePath(storagePath ? storagePath : "");
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate) {
    if (delegate == _delegate) return;
    // An owned delegate that is replaced would otherwise never be freed.
    if (_shouldDeleteDelegate) delete _delegate;
    _shouldDeleteDelegate = false;
    _delegate = delegate;
    _ownedDelegateRef.reset();
}

std::string AssetsManager::normalizeStoragePath(const std::string& path) {
    if (!path.empty() && path.back() != '/') return path + "/";
    return path;
}

uint64_t AssetsManager::packageUrlHash(const std::string& packageUrl) {
    return assets_manager_detail::city::hash64(reinterpret_cast<const unsigned char*>(packageUrl.data()),
                                               packageUrl.size());
}

std::string AssetsManager::hashedKey(const char* prefix, const std::string& packageUrl) {
    char key[256];
    std::snprintf(key, sizeof key, "%s%" PRId64, prefix ? prefix : "",
                  static_cast<int64_t>(packageUrlHash(packageUrl)));
    return key;
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(hashedKey(kCurrentVersionKey, _packageUrl).c_str(),
                                                       std::string());
}

void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->setStringForKey(hashedKey(kCurrentVersionKey, _packageUrl).c_str(),
                                                std::string());
}

size_t AssetsManager::appendVersionText(void* data, size_t size, size_t count, void* userData) {
    const size_t bytes = size * count;
    auto* text = static_cast<std::string*>(userData);
    // Taking less than offered ends the transfer with a write error: a network error.
    if (text->size() + bytes > assets_manager_detail::kMaxVersionTextBytes) {
        BOLT_LOG_WARN("AssetsManager: the version file is longer than %zu bytes; refused",
                      assets_manager_detail::kMaxVersionTextBytes);
        return 0;
    }
    text->append(static_cast<const char*>(data), bytes);
    return bytes;
}

size_t AssetsManager::writePackageBytes(void* data, size_t size, size_t count, void* userData) {
    // A short write makes libcurl end the transfer with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(userData));
}

void AssetsManager::freeTransferHandle() {
    if (_curl) {
        curl_easy_cleanup(_curl);
        _curl = nullptr;
    }
}

void AssetsManager::queueErrorFromCheck(int errorCode) {
    // Kept alive until the task has run, whatever the caller does with the updater meanwhile.
    retain();
    Director::getInstance()->getScheduler()->queueMainThreadTask([this, errorCode] {
        if (_delegate) _delegate->onUpdateError(errorCode);
        release();
    });
}

bool AssetsManager::checkUpdate() {
    if (_versionFileUrl.empty()) return false;
    // A handle left by an earlier check that no download took over.
    freeTransferHandle();

    if (!network::TransferSecurity::isAllowedUrl(_versionFileUrl)) {
        BOLT_LOG_WARN("AssetsManager: the version file URL is not an http or https URL");
        queueErrorFromCheck(NetworkError);
        return false;
    }

    _curl = curl_easy_init();
    if (!_curl) return false;
    _version.clear();

    if (!network::TransferSecurity::applyTo(_curl)) {
        freeTransferHandle();
        queueErrorFromCheck(NetworkError);
        return false;
    }
    curl_easy_setopt(_curl, CURLOPT_URL, _versionFileUrl.c_str());
    curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &AssetsManager::appendVersionText);
    curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &_version);
    assets_manager_detail::setVersionCheckOptions(_curl, _connectionTimeout);

    if (!assets_manager_detail::performTransfer(_curl, "version", _versionFileUrl)) {
        _version.clear();
        queueErrorFromCheck(NetworkError);
        freeTransferHandle();
        return false;
    }
    // The handle goes on to the package download, which has no overall limit.
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 0L);

    const std::string current = UserDefault::getInstance()->getStringForKey(
        hashedKey(kCurrentVersionKey, _packageUrl).c_str(), std::string());
    if (current == _version) {
        queueErrorFromCheck(NoNewVersion);
        addStorageSearchPath();
        freeTransferHandle();
        return false;
    }
    return true;
}

void AssetsManager::update() {
    bool expected = false;
    if (!_isDownloading.compare_exchange_strong(expected, true)) return;

    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos ||
        !network::TransferSecurity::isAllowedUrl(_packageUrl)) {
        _isDownloading = false;
        return;
    }
    if (!checkUpdate()) {
        _isDownloading = false;
        return;
    }

    _downloadedVersion = UserDefault::getInstance()->getStringForKey(
        hashedKey(kDownloadedVersionKey, _packageUrl).c_str(), std::string());

    Job job;
    job.storagePath = _storagePath;
    job.packageUrl = _packageUrl;
    job.version = _version;
    job.downloadedVersion = _downloadedVersion;
    job.connectionTimeout = _connectionTimeout;
    job.curl = _curl;
    _curl = nullptr;
    // Only this update's worker reads it (for progress) until its last task has run.
    _scheduler = Director::getInstance()->getScheduler();
    job.scheduler = _scheduler;

    // The worker and its queued tasks use this updater: it stays alive until the last task ran.
    retain();
    try {
        std::thread([this, job]() mutable { downloadAndUncompress(job); }).detach();
    } catch (const std::exception& error) {
        BOLT_LOG_ERROR("AssetsManager: cannot start the update thread: %s", error.what());
        curl_easy_cleanup(job.curl);
        _isDownloading = false;
        release();
    }
}

void AssetsManager::downloadAndUncompress(Job& job) {
    const std::string currentKey = hashedKey(kCurrentVersionKey, job.packageUrl);
    const std::string downloadedKey = hashedKey(kDownloadedVersionKey, job.packageUrl);
    const std::string packagePath = job.storagePath + kTemporaryPackageName;
    const std::string version = job.version;
    Scheduler* scheduler = job.scheduler;

    // Every path ends in one last task, which writes what the update leaves, frees the updater for
    // a new update before telling the delegate (so that a delegate may start one), and gives back
    // the reference taken for the worker. Nothing of this updater is touched here after it is queued.
    if (job.downloadedVersion != version) {
        if (!downLoad(job)) {
            const int error = job.error;
            scheduler->queueMainThreadTask([this, error] {
                _isDownloading = false;
                if (_delegate) _delegate->onUpdateError(error);
                release();
            });
            return;
        }
        scheduler->queueMainThreadTask([downloadedKey, version] {
            UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), version);
            UserDefault::getInstance()->flush();
        });
    } else if (job.curl) {
        // The package of this version is already here from an earlier run.
        curl_easy_cleanup(job.curl);
        job.curl = nullptr;
    }

    if (extractPackage(job)) {
        const std::string storagePath = job.storagePath;
        scheduler->queueMainThreadTask([this, currentKey, downloadedKey, version, storagePath, packagePath] {
            UserDefault* defaults = UserDefault::getInstance();
            defaults->setStringForKey(currentKey.c_str(), version);
            defaults->setStringForKey(downloadedKey.c_str(), std::string());
            defaults->flush();
            addStorageSearchPath(storagePath);
            std::remove(packagePath.c_str());
            _isDownloading = false;
            if (_delegate) _delegate->onUpdateSuccess();
            release();
        });
    } else {
        scheduler->queueMainThreadTask([this, downloadedKey, packagePath] {
            UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), std::string());
            UserDefault::getInstance()->flush();
            // Useless now that the key is cleared: the next update downloads it again.
            std::remove(packagePath.c_str());
            _isDownloading = false;
            if (_delegate) _delegate->onUpdateError(UncompressFailed);
            release();
        });
    }
}

bool AssetsManager::downLoad(Job& job) {
    const std::string packagePath = job.storagePath + kTemporaryPackageName;
    FILE* file = regular_file::openStreamForWriting(packagePath);
    if (!file) {
        BOLT_LOG_WARN("AssetsManager: cannot create %s: %s", packagePath.c_str(), std::strerror(errno));
        if (job.curl) curl_easy_cleanup(job.curl);
        job.curl = nullptr;
        job.error = CreateFileFailed;
        return false;
    }

    CURL* curl = job.curl;
    job.curl = nullptr;
    bool ok = curl != nullptr;
    if (ok) {
        curl_easy_setopt(curl, CURLOPT_URL, job.packageUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AssetsManager::writePackageBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &assets_manager_detail::progressTrampoline);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        assets_manager_detail::setTransferOptions(curl, job.connectionTimeout);
        // Each download reports its own first percent.
        _lastPercent = -1;
        ok = assets_manager_detail::performTransfer(curl, "package", job.packageUrl);
        curl_easy_cleanup(curl);
    }
    if (std::fclose(file) != 0 && ok) {
        BOLT_LOG_WARN("AssetsManager: cannot write %s: %s", packagePath.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        std::remove(packagePath.c_str());
        job.error = NetworkError;
    }
    return ok;
}

int assetsManagerProgressFunc(void* data, int64_t downloadTotal, int64_t downloaded, int64_t, int64_t) {
    static_cast<AssetsManager*>(data)->reportProgress(downloadTotal, downloaded);
    return 0;
}

void AssetsManager::reportProgress(int64_t downloadTotal, int64_t downloaded) {
    // libcurl reports a total of 0 until the size is known (and for ever without a declared size):
    // nothing can be said then.
    if (downloadTotal <= 0 || downloaded < 0) return;
    double ratio = static_cast<double>(downloaded) / static_cast<double>(downloadTotal);
    if (ratio > 1.0) ratio = 1.0;
    const int percent = static_cast<int>(ratio * 100);
    if (_lastPercent.exchange(percent) == percent) return;
    // The percent of this moment: tasks that run late still report each step once, in order.
    // During an update the worker's reference keeps this updater alive until its tasks have run.
    Scheduler* scheduler = _scheduler ? _scheduler : Director::getInstance()->getScheduler();
    scheduler->queueMainThreadTask([this, percent] {
        if (_delegate) _delegate->onUpdateProgress(percent);
    });
}

bool AssetsManager::makeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool AssetsManager::extractPackage(const Job& job) {
    using update_files::CommitStep;
    const std::string packagePath = job.storagePath + kTemporaryPackageName;
    const std::string staging = job.storagePath + assets_manager_detail::kStagingFolderName + "/";
    const std::string journal = job.storagePath + assets_manager_detail::kJournalName;
    // Moves an earlier run left half done are finished before anything else changes.
    std::string error;
    if (!update_files::rollForward(job.storagePath, journal, &error)) {
        BOLT_LOG_WARN("AssetsManager: cannot complete an earlier update: %s", error.c_str());
        return false;
    }
    update_files::removeFolder(staging);

    // The package is extracted whole beside the live files; a bad entry leaves them as they were.
    std::vector<update_files::ExtractedEntry> entries;
    bool ok = update_files::extractArchive(packagePath, staging, &entries, &error);
    std::vector<CommitStep> steps;
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (assets_manager_detail::isOwnName(entry.name)) {
            error = "entry \"" + entry.name + "\" names the updater's own file";
            ok = false;
        } else if (entry.isFolder) {
            steps.push_back({CommitStep::MakeFolder, std::string(), entry.name});
        } else if (update_files::isFolder(job.storagePath + entry.name)) {
            error = "entry \"" + entry.name + "\" would replace a folder";
            ok = false;
        } else {
            steps.push_back({CommitStep::Move,
                             std::string(assets_manager_detail::kStagingFolderName) + "/" + entry.name,
                             entry.name});
        }
    }
    if (ok) {
        error = update_files::findLinkOnTheWay(job.storagePath, steps);
        ok = error.empty();
    }
    if (!ok) {
        BOLT_LOG_WARN("AssetsManager: cannot extract %s: %s", packagePath.c_str(), error.c_str());
        update_files::removeFolder(staging);
        return false;
    }
    // Switched in at once: the journal decides it, and is carried out now (or by the next update).
    ok = update_files::writeJournal(journal, steps) &&
         update_files::rollForward(job.storagePath, journal, &error);
    if (!ok) BOLT_LOG_WARN("AssetsManager: cannot put %s in place: %s", packagePath.c_str(), error.c_str());
    update_files::removeFolder(staging);
    return ok;
}

void AssetsManager::addStorageSearchPath() {
    addStorageSearchPath(_storagePath);
}

void AssetsManager::addStorageSearchPath(const std::string& storagePath) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), storagePath);
    files->setSearchPaths(paths);
}

}  // namespace extension
}  // namespace bolt
