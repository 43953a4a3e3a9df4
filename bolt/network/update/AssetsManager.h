#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"

typedef void CURL;

namespace bolt {

class Scheduler;

namespace extension {

// Receives the results of an AssetsManager on the main thread.
class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() {}
    // One of AssetsManager::UpdateError.
    virtual void onUpdateError(int errorCode) { (void)errorCode; }
    virtual void onUpdateProgress(int percent) { (void)percent; }
    virtual void onUpdateSuccess() {}
};

// The single-package updater: the whole update is one zip package, and a plain-text version file
// tells whether it is newer than the package last applied for this package URL. The version check
// runs on the calling thread, bounded to a few seconds; the download and the extraction run on a
// worker thread. The package is extracted into a staging folder and switched in only once every
// entry is good, so a bad package leaves the files of the last one as they were. Results reach the
// delegate through tasks queued to the main thread. Draws nothing.
class AssetsManager : public Node {
public:
    enum UpdateError {
        CreateFileFailed = 0,  // the package file cannot be created in the storage folder
        NetworkError = 1,      // the version request or the package download failed
        NoNewVersion = 2,      // the version file's text equals the stored version code
        UncompressFailed = 3,  // the package cannot be extracted
    };

    // Name of the package file inside the storage folder while it is downloaded and extracted.
    static constexpr const char* kTemporaryPackageName = "bolt-update-temp-package.zip";
    static constexpr const char* kCurrentVersionKey = "current-version-code";
    static constexpr const char* kDownloadedVersionKey = "downloaded-version-code";

    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    // An autoreleased updater whose own delegate calls the three functions.
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 std::function<void(int)> errorCallback,
                                 std::function<void(int)> progressCallback,
                                 std::function<void()> successCallback);

    // Fetches the version file (blocking the calling thread); true when it holds a version other
    // than the one last applied. Reports NetworkError or NoNewVersion to the delegate otherwise.
    virtual bool checkUpdate();
    // Checks, and when the version is new downloads and extracts the package on a worker thread.
    // Ignored while an update runs and when the URLs are missing or unusable.
    virtual void update();
    using Node::update;  // the per-frame update stays callable beside the download's update()

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl);
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* storagePath);
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl);

    // The version code last applied for this package URL; empty when none.
    std::string getVersion();
    // Forgets the applied version, so that the next update applies the package again.
    void deleteVersion();

    // Not owned (unless it came from the three-function create).
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }
    // For a delegate that is an engine object nothing else keeps (a script adapter): the updater
    // holds it for as long as it is the delegate.
    template <class Adapter>
    void adoptDelegate(Adapter* adapter) {
        RefPtr<Ref> keep(adapter);
        setDelegate(adapter);
        _ownedDelegateRef = std::move(keep);
    }

    // Seconds allowed for connecting; 0 = libcurl's default.
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    // The settings key of `prefix` for a package URL: the prefix followed by the URL's 64-bit
    // string hash as a signed decimal. Stable across runs (the stored keys depend on it).
    static std::string hashedKey(const char* prefix, const std::string& packageUrl);
    // The 64-bit hash the keys are built from.
    static uint64_t packageUrlHash(const std::string& packageUrl);

    // The libcurl callbacks.
    static size_t appendVersionText(void* data, size_t size, size_t count, void* userData);
    static size_t writePackageBytes(void* data, size_t size, size_t count, void* userData);

protected:
    // What one update works on, copied when it starts, so that the setters may run meanwhile.
    struct Job;

    void downloadAndUncompress(Job& job);
    bool downLoad(Job& job);
    bool extractPackage(const Job& job);
    void addStorageSearchPath();
    static void addStorageSearchPath(const std::string& storagePath);
    static bool makeDirectory(const std::string& path);
    static std::string normalizeStoragePath(const std::string& path);

private:
    friend int assetsManagerProgressFunc(void* data, int64_t downloadTotal, int64_t downloaded,
                                         int64_t uploadTotal, int64_t uploaded);

    // Reports a failed version check from a task queued on the calling (main) thread.
    void queueErrorFromCheck(int errorCode);
    void reportProgress(int64_t downloadTotal, int64_t downloaded);
    void freeTransferHandle();

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    CURL* _curl = nullptr;
    unsigned int _connectionTimeout = 0;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    std::atomic<bool> _isDownloading{false};
    bool _shouldDeleteDelegate = false;
    // The adopted delegate, when it is an engine object.
    RefPtr<Ref> _ownedDelegateRef;

    // The last percent reported by the running download; -1 before its first report.
    std::atomic<int> _lastPercent{-1};
    // The main thread's scheduler, taken when an update starts, for the download's progress.
    Scheduler* _scheduler = nullptr;
};

// The libcurl progress function of the package download.
int assetsManagerProgressFunc(void* data, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                              int64_t uploaded);

}  // namespace extension
}  // namespace bolt
