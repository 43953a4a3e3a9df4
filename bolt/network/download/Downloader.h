#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

typedef void CURL;

namespace bolt {

class Scheduler;

namespace extension {

// Fetches files over HTTP(S) into the writable storage. A file is written beside its final path
// with the suffix ".temp" and takes its final name once complete. One file goes through the easy
// interface on a worker thread of its own; a batch goes through the multi interface, at most 20
// transfers at a time, resuming partial files when the server honours byte ranges.
// Every callback runs on the main thread (queued on the director's scheduler), except the
// preparation errors of downloadAsync, which run on the calling thread before it returns.
// Create it only with std::make_shared: tasks for the main thread hold a weak reference and do
// nothing once the downloader is gone, and each worker keeps its downloader alive while it runs.
class Downloader : public std::enable_shared_from_this<Downloader> {
public:
    enum ErrorCode {
        FILE_CREATION_FAILED = 0,
        INCOMPLETE_DOWNLOAD = 1,
        MULTI_HANDLE_ERROR = 5,
        TRANSFER_ERROR = 6,
        INVALID_STORAGE_PATH = 7,
    };

    struct Error {
        ErrorCode code = FILE_CREATION_FAILED;
        int curlmCode = 0;
        int curleCode = 0;
        std::string message;
        std::string customId;
        std::string url;  // always empty; the custom id names the file
    };

    struct ProgressData {
        std::weak_ptr<Downloader> downloader;
        std::string customId;
        std::string url;   // source URL
        std::string path;  // folder of the storage path, with its last separator
        std::string name;  // file name of the storage path
        double downloaded = 0;
        double totalToDownload = 0;  // announced size; 0 until known
    };

    struct FileDescriptor {
        FILE* fp = nullptr;    // the open ".temp" file
        CURL* curl = nullptr;  // the easy handle; null for a single download
    };

    struct DownloadUnit {
        std::string srcUrl;
        std::string storagePath;  // full path of the final file
        std::string customId;
        bool resumeDownload = false;
    };
    typedef std::unordered_map<std::string, DownloadUnit> DownloadUnits;

    typedef std::function<void(const Error&)> ErrorCallback;
    typedef std::function<void(double total, double downloaded, const std::string& url,
                               const std::string& customId)>
        ProgressCallback;
    typedef std::function<void(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId)>
        SuccessCallback;

    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Seconds allowed to connect; 0 leaves libcurl's default, a negative value is ignored.
    void setConnectionTimeout(int timeout);
    int getConnectionTimeout() const { return _connectionTimeout.load(); }

    // Returns at once. A storage path without a folder, a URL that is not http(s) or a ".temp" file
    // that cannot be opened is reported through errorCallback before this returns, and no thread
    // starts. Otherwise exactly one success (after the file got its final name) or one error follows
    // on the main thread.
    void downloadAsync(const std::string& srcUrl, const std::string& storagePath,
                       const std::string& customId = "");

    // Returns at once; the worker takes copies. Each unit ends with a success (srcUrl, storagePath,
    // customId) once its last byte has arrived, or an error carrying its customId; an error of a
    // whole group has an empty customId. Afterwards one success ("", "", batchId) ends the batch,
    // also for an empty map and also when units failed. A batch started while another one runs
    // waits for it to end: the two never share their state.
    void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId);

    // True while a batch runs whose server answered the range probe with 206.
    bool isResumingSupported() const { return _supportsResuming.load(); }

    ErrorCallback errorCallback;
    ProgressCallback progressCallback;
    SuccessCallback successCallback;

    // Queues errorCallback on the main thread (only while this downloader still exists).
    void notifyError(ErrorCode code, const std::string& message, const std::string& customId = "",
                     int curle = 0, int curlm = 0);

    // One transfer of a batch group: its file, its handle and its progress (defined with the code).
    struct BatchRecord;

private:
    // Fills the two records and opens the ".temp" file; false when it failed (the error went to
    // `report`, which runs it on the calling thread or queues it).
    bool prepareDownload(const std::string& srcUrl, const std::string& storagePath,
                         const std::string& customId, bool resumeDownload, FileDescriptor* fDesc,
                         ProgressData* pData, bool reportOnMainThread);
    void download(const std::string& srcUrl, const std::string& customId, const FileDescriptor& fDesc,
                  const ProgressData& data);
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId);
    void probeHeader(CURL* curl, const std::string& srcUrl);
    void downloadBatchGroup(const DownloadUnits& units);
    void clearBatchRecords();
    bool applyCommonOptions(CURL* curl, const std::string& srcUrl, FILE* fp, void* progressData, bool batch);
    void reportError(const Error& error, bool onMainThread);
    void queueSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    std::atomic<int> _connectionTimeout{5};
    std::vector<std::unique_ptr<BatchRecord>> _batchRecords;  // open files and progress of a group
    std::atomic<bool> _supportsResuming{false};
    std::mutex _batchMutex;  // held by the batch worker from its probe to its last group
    // Where results go: taken on the calling (main) thread by each entry point, never looked up
    // from a worker, which could race with the director's creation.
    std::atomic<Scheduler*> _scheduler{nullptr};
};

}  // namespace extension
}  // namespace bolt
