/*
 * Downloads files with libcurl on detached threads and hands progress, success and errors to
 * callbacks, from the workers by way of the main thread's queue. downloadAsync runs one file on
 * one easy handle; batchDownloadAsync probes the first URL for range support, then runs groups of
 * units through a multi handle. Either way the bytes go to a ".temp" file that is renamed once the
 * file is whole. libcurl's callbacks find their transfer through a BatchRecord pointer, which must
 * outlive the handle's use. A batch holds a mutex while it runs, because the record list and the
 * resume flag belong to the object.
 */
#include "bolt/network/download/Downloader.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/network/TransferSecurity.h"

namespace bolt {
namespace extension {

namespace downloader_detail {

// Upper bound of transfers in one multi handle: 45 units run as groups of 20, 20 and 5, one group
// after the other.
constexpr size_t kBatchGroupSize = 20;
constexpr long kMaxRedirects = 2;
constexpr long kLowSpeedLimit = 1;  // bytes per second...
constexpr long kLowSpeedTime = 5;   // ...for this many seconds, then the transfer is dropped
// Only an upper bound on one sleep: curl_multi_wait returns earlier when a socket is ready or a
// libcurl timer is due.
constexpr long kMultiWaitMs = 30000;
// Progress reaches the main thread at most this often per file (besides the first and the last).
constexpr curl_off_t kProgressBytesStep = 64 * 1024;
constexpr auto kProgressTimeStep = std::chrono::milliseconds(50);

const char* const kTempSuffix = ".temp";

// The downloader's own files, named by their paths, are handled with plain system calls: most of
// the work runs on transfer threads, and the file utilities belong to the main thread, where a
// script can even destroy them while a transfer runs.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// -1 when the file cannot be read.
long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool removeFile(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}

bool renameFile(const std::string& folder, const std::string& from, const std::string& to) {
    // Both names lie in one folder, so POSIX rename replaces an existing target in one step and a
    // reader sees the old file or the whole new one.
    return std::rename((folder + from).c_str(), (folder + to).c_str()) == 0;
}

void queueOnMainThread(Scheduler* scheduler, const std::function<void()>& task) {
    // Without a scheduler the task is dropped, and with it the callback it would have made.
    if (scheduler) scheduler->queueMainThreadTask(task);
}

Scheduler* mainScheduler() {
    Director* director = Director::getInstance();
    return director ? director->getScheduler() : nullptr;
}

std::string curlErrorText(CURLcode code) {
    return std::string("Unable to download file: [curl error]") + curl_easy_strerror(code);
}

// The attribute lets the compiler check the arguments against the format. Text beyond 2047
// characters is cut, as vsnprintf keeps the last byte of the buffer for the terminator.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

bool isSuccessStatus(long status) {
    return status >= 200 && status < 300;
}

}  // namespace downloader_detail

// One transfer: its file and handle, its progress, and what the worker learns while it runs.
// Only the worker that owns the transfer touches it.
struct Downloader::BatchRecord {
    FileDescriptor file;
    ProgressData progress;
    Scheduler* scheduler = nullptr;
    std::string storagePath;
    curl_off_t resumeFrom = 0;  // offset asked of the server; 0 = whole file
    bool batch = false;
    bool responseChecked = false;
    // Set when the progress callback has queued the success, so that the end of the group does not
    // queue it again.
    bool successAnnounced = false;
    bool finished = false;  // the multi handle reported the transfer done
    CURLcode result = CURLE_OK;
    std::string contentRange;  // of the last response, for a 416 to a resumed request
    // -1 means that no progress was queued yet, which lets the first count through at once.
    curl_off_t lastQueuedBytes = -1;
    std::chrono::steady_clock::time_point lastQueuedAt;

    std::string tempPath() const { return progress.path + progress.name + downloader_detail::kTempSuffix; }
};

namespace downloader_detail {

using Record = Downloader::BatchRecord;

// A resumed request answered with the whole file (200 instead of 206) must not be appended to the
// partial one: the file starts over.
bool restartIfWholeFileSent(Record* record) {
    if (record->responseChecked) return true;
    record->responseChecked = true;
    if (record->resumeFrom <= 0) return true;
    long status = 0;
    curl_easy_getinfo(record->file.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 206) return true;
    BOLT_LOG_WARN("Downloader: %s answered %ld to a ranged request; downloading it again from the start",
                  record->progress.url.c_str(), status);
    record->resumeFrom = 0;
    // Bytes still in the stdio buffer are pushed out first; otherwise they would land in the file
    // after the cut. With 5000 partial bytes and a status of 200, the file is 0 bytes long again
    // before the first new byte is written.
    if (fflush(record->file.fp) != 0) return false;
    return ftruncate(fileno(record->file.fp), 0) == 0 && fseek(record->file.fp, 0, SEEK_SET) == 0;
}

size_t writeBytes(char* data, size_t size, size_t count, void* userdata) {
    auto* record = static_cast<Record*>(userdata);
    if (!restartIfWholeFileSent(record)) return 0;  // a write error ends the transfer
    // With an item size of 1, fwrite answers the bytes written; a count below size * count, as on
    // a full disk, makes libcurl stop with CURLE_WRITE_ERROR.
    return fwrite(data, 1, size * count, record->file.fp);
}

// Keeps the Content-Range of the current response (headers of every response of a redirect chain
// pass through here; a status line starts a new response).
size_t readHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* record = static_cast<Record*>(userdata);
    const size_t length = size * count;
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        record->contentRange.clear();
        record->responseChecked = false;
    } else if (line.size() > 14) {
        std::string name = line.substr(0, 14);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (name == "content-range:") {
            std::string value = line.substr(14);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t\r\n") + 1);
            record->contentRange = value;
        }
    }
    // A different number would make libcurl fail the transfer.
    return length;
}

long responseCode(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Says whether this progress call should reach the main thread: the first new count, the last
// byte, and otherwise every 64 KB or 50 ms, so a fast transfer does not flood the main queue.
bool shouldQueueProgress(Record* record, bool lastByte) {
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t received = static_cast<curl_off_t>(record->progress.downloaded);
    // Held back only when this is not the last byte, something was queued before, fewer than 65536
    // bytes came since, and less than 50 ms passed. After a call at 100000 bytes, 120000 bytes 10
    // ms later waits, while 165536 bytes goes out whatever the time.
    if (!lastByte && record->lastQueuedBytes >= 0 &&
        received - record->lastQueuedBytes < kProgressBytesStep &&
        now - record->lastQueuedAt < kProgressTimeStep) {
        return false;
    }
    record->lastQueuedBytes = received;
    record->lastQueuedAt = now;
    return true;
}

// Updates the record from libcurl's counters; false when nothing changed.
bool takeCounts(Record* record, curl_off_t total, curl_off_t now) {
    Downloader::ProgressData& data = record->progress;
    // The latest announced size wins: a redirect's own body must not fix the total.
    if (total > 0) data.totalToDownload = static_cast<double>(total);
    if (static_cast<double>(now) == data.downloaded) return false;
    data.downloaded = static_cast<double>(now);
    return true;
}

}  // namespace downloader_detail

// Runs on the thread that drives the transfer. Returning 0 lets the transfer go on, also when
// there is nothing to report.
int downloadProgressFunc(void* userdata, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* record = static_cast<downloader_detail::Record*>(userdata);
    if (!downloader_detail::takeCounts(record, total, now)) return 0;
    // The task gets a copy: it runs later, when the worker may have changed the record or
    // destroyed it.
    const Downloader::ProgressData data = record->progress;
    if (!downloader_detail::shouldQueueProgress(
            record, data.totalToDownload > 0 && data.downloaded == data.totalToDownload))
        return 0;
    downloader_detail::queueOnMainThread(record->scheduler, [data] {
        // The weak pointer keeps a queued task from prolonging the downloader's life; if it is
        // gone, nothing is called.
        auto downloader = data.downloader.lock();
        if (downloader && downloader->progressCallback)
            downloader->progressCallback(data.totalToDownload, data.downloaded, data.url, data.customId);
    });
    return 0;
}

// The batch counterpart: the same throttled progress, and in the same task the unit's success, so
// that successCallback comes after the final progressCallback.
int batchDownloadProgressFunc(void* userdata, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* record = static_cast<downloader_detail::Record*>(userdata);
    if (!downloader_detail::takeCounts(record, total, now)) return 0;
    const Downloader::ProgressData data = record->progress;
    // The last byte of a real answer (not of a redirect's body) is the file's success.
    const bool lastByte =
        data.totalToDownload > 0 && data.downloaded == data.totalToDownload &&
        downloader_detail::isSuccessStatus(downloader_detail::responseCode(record->file.curl)) &&
        !record->successAnnounced;
    if (!downloader_detail::shouldQueueProgress(record, lastByte)) return 0;
    if (lastByte) record->successAnnounced = true;
    const std::string storagePath = data.path + data.name;
    downloader_detail::queueOnMainThread(record->scheduler, [data, lastByte, storagePath] {
        auto downloader = data.downloader.lock();
        if (!downloader) return;
        if (downloader->progressCallback)
            downloader->progressCallback(data.totalToDownload, data.downloaded, data.url, data.customId);
        if (lastByte && downloader->successCallback)
            downloader->successCallback(data.url, storagePath, data.customId);
    });
    return 0;
}

Downloader::Downloader() : _scheduler(downloader_detail::mainScheduler()) {
    // curl_global_init must come before other libcurl use and is not safe against concurrent calls
    // everywhere, so the first Downloader does it once for the process.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A worker started by the Async methods holds a shared pointer to the downloader, so this cannot
// run in the middle of its transfer; it may run on the worker's thread when that holds the last
// one.
Downloader::~Downloader() {
    clearBatchRecords();
}

void Downloader::setConnectionTimeout(int timeout) {
    // In seconds. A negative value is ignored, and 0 leaves libcurl's own connect time-out in
    // force.
    if (timeout >= 0) _connectionTimeout = timeout;
}

void Downloader::notifyError(ErrorCode code, const std::string& message, const std::string& customId,
                             int curle, int curlm) {
    Error error;
    error.code = code;
    error.curlmCode = curlm;
    error.curleCode = curle;
    error.message = message;
    error.customId = customId;
    reportError(error, true);
}

// onMainThread true means queue for the main thread; false means call at once on the present
// thread, as downloadAsync does, so that its caller hears of a bad URL before it returns.
void Downloader::reportError(const Error& error, bool onMainThread) {
    if (!onMainThread) {
        if (errorCallback) errorCallback(error);
        return;
    }
    std::weak_ptr<Downloader> weak = weak_from_this();
    downloader_detail::queueOnMainThread(_scheduler.load(), [weak, error] {
        auto self = weak.lock();
        if (self && self->errorCallback) self->errorCallback(error);
    });
}

void Downloader::queueSuccess(const std::string& srcUrl, const std::string& storagePath,
                              const std::string& customId) {
    std::weak_ptr<Downloader> weak = weak_from_this();
    downloader_detail::queueOnMainThread(_scheduler.load(), [weak, srcUrl, storagePath, customId] {
        auto self = weak.lock();
        if (self && self->successCallback) self->successCallback(srcUrl, storagePath, customId);
    });
}

// Fills the descriptor and the progress data and opens the ".temp" stream. On true the caller owns
// the stream and must close it; on false the error has already been reported and fp is null.
bool Downloader::prepareDownload(const std::string& srcUrl, const std::string& storagePath,
                                 const std::string& customId, bool resumeDownload, FileDescriptor* fDesc,
                                 ProgressData* pData, bool reportOnMainThread) {
    pData->customId = customId;
    pData->url = srcUrl;
    pData->downloader = weak_from_this();
    pData->downloaded = 0;
    pData->totalToDownload = 0;
    fDesc->fp = nullptr;
    fDesc->curl = nullptr;

    Error error;
    error.customId = customId;
    const size_t slash = storagePath.find_last_of("/\\");
    if (slash == std::string::npos) {
        error.code = INVALID_STORAGE_PATH;
        error.message = "Invalid url or filename not exist error: " + srcUrl;
        reportError(error, reportOnMainThread);
        return false;
    }
    // The path keeps its separator so that path + name gives the whole again: "/data/pkg/a.zip"
    // becomes "/data/pkg/" and "a.zip", with "/data/pkg/a.zip.temp" as the partial file.
    pData->name = storagePath.substr(slash + 1);
    pData->path = storagePath.substr(0, slash + 1);

    const std::string tempPath = storagePath + downloader_detail::kTempSuffix;
    // Appending needs all three: the unit asks for it, the probe found range support, and a
    // partial file exists.
    const bool append = resumeDownload && _supportsResuming.load() && downloader_detail::fileExists(tempPath);
    fDesc->fp = regular_file::openStreamForWriting(tempPath, append);
    if (!fDesc->fp) {
        error.code = FILE_CREATION_FAILED;
        error.message =
            downloader_detail::formatText("Can not create file %s: errno %d", tempPath.c_str(), errno);
        reportError(error, reportOnMainThread);
        return false;
    }
    return true;
}

// Shared set-up of single and batch transfers. libcurl keeps the raw record pointer, so the record
// must stay at its address until the handle is finished with: on download()'s stack, or behind a
// unique_ptr that may itself be moved.
bool Downloader::applyCommonOptions(CURL* curl, const std::string& srcUrl, FILE*, void* record, bool batch) {
    if (!network::TransferSecurity::applyTo(curl)) return false;
    curl_easy_setopt(curl, CURLOPT_URL, srcUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downloader_detail::writeBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, record);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, downloader_detail::readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, record);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     batch ? batchDownloadProgressFunc : downloadProgressFunc);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, record);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, record);
    // A status of 400 or above ends the transfer as an error, so an error page is not written as
    // the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (_connectionTimeout != 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
    // Keeps libcurl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, downloader_detail::kLowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, downloader_detail::kLowSpeedTime);
    // A redirect's body must never become the file, for a single file as for a batch.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Two redirects are followed; a third ends the transfer with CURLE_TOO_MANY_REDIRECTS.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, downloader_detail::kMaxRedirects);
    return true;
}

void Downloader::downloadAsync(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId) {
    if (!network::TransferSecurity::isAllowedUrl(srcUrl)) {
        Error error;
        error.code = TRANSFER_ERROR;
        error.curleCode = CURLE_UNSUPPORTED_PROTOCOL;
        error.message = downloader_detail::curlErrorText(CURLE_UNSUPPORTED_PROTOCOL);
        error.customId = customId;
        reportError(error, false);
        return;
    }
    _scheduler = downloader_detail::mainScheduler();
    auto record = std::make_unique<BatchRecord>();
    // Runs on the caller's thread and without resuming, so a path that cannot be opened is
    // reported before this method returns.
    if (!prepareDownload(srcUrl, storagePath, customId, false, &record->file, &record->progress, false))
        return;
    // The thread's shared pointer keeps the downloader alive until the transfer ends. The object
    // must itself be held by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    // The stream passes by copy to the thread, and download() closes it.
    const FileDescriptor file = record->file;
    const Downloader::ProgressData data = record->progress;
    std::thread([self, srcUrl, customId, file, data] {
        self->download(srcUrl, customId, file, data);
    }).detach();
}

void Downloader::download(const std::string& srcUrl, const std::string& customId, const FileDescriptor& fDesc,
                          const ProgressData& data) {
    BatchRecord record;
    record.scheduler = _scheduler.load();
    record.file = fDesc;
    record.progress = data;
    const std::string tempPath = record.tempPath();

    CURL* curl = curl_easy_init();
    if (!curl) {
        fclose(record.file.fp);
        downloader_detail::removeFile(tempPath);
        notifyError(TRANSFER_ERROR, "Can not init curl with curl_easy_init", customId);
        return;
    }
    record.file.curl = curl;
    // Stays in force when the security policy cannot be applied, so that case ends in the same
    // clean-up and error as a failed transfer.
    CURLcode result = CURLE_FAILED_INIT;
    if (applyCommonOptions(curl, srcUrl, record.file.fp, &record, false)) {
        result = curl_easy_perform(curl);
        // A final answer that is not 2xx (an unfollowed redirect) is not the file either.
        if (result == CURLE_OK && !downloader_detail::isSuccessStatus(downloader_detail::responseCode(curl)))
            result = CURLE_HTTP_RETURNED_ERROR;
    }
    // fclose writes out the last buffered bytes, so a full disk can show only here; its result
    // therefore counts before the rename.
    const bool closed = fclose(record.file.fp) == 0;
    curl_easy_cleanup(curl);

    if (result != CURLE_OK) {
        downloader_detail::removeFile(tempPath);
        notifyError(TRANSFER_ERROR, downloader_detail::curlErrorText(result), customId, result);
        return;
    }
    if (!closed) {
        downloader_detail::removeFile(tempPath);
        notifyError(FILE_CREATION_FAILED,
                    downloader_detail::formatText("Can not write file %s: errno %d", tempPath.c_str(), errno),
                    customId);
        return;
    }
    if (!downloader_detail::renameFile(record.progress.path,
                                       record.progress.name + downloader_detail::kTempSuffix,
                                       record.progress.name)) {
        notifyError(FILE_CREATION_FAILED,
                    downloader_detail::formatText("Can not rename %s to %s: errno %d", tempPath.c_str(),
                                                  record.progress.name.c_str(), errno),
                    customId);
        return;
    }
    queueSuccess(srcUrl, record.progress.path + record.progress.name, customId);
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
    _scheduler = downloader_detail::mainScheduler();
    auto self = shared_from_this();
    // The units are copied into the thread, so the caller's map may go away at once.
    std::thread([self, units, batchId] { self->batchDownloadSync(units, batchId); }).detach();
}

void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId) {
    // One batch at a time: the lock covers _supportsResuming and _batchRecords from the probe to
    // the clean-up, so a second batch waits on its thread.
    std::unique_lock<std::mutex> batchLock(_batchMutex);
    if (!units.empty()) {
        _supportsResuming = false;
        CURL* probe = curl_easy_init();
        if (probe) {
            // One probe speaks for the whole batch: range support is judged by the first unit's
            // URL alone.
            probeHeader(probe, units.begin()->second.srcUrl);
            curl_easy_cleanup(probe);
        }

        DownloadUnits group;
        for (const auto& entry : units) {
            if (group.size() >= downloader_detail::kBatchGroupSize) {
                downloadBatchGroup(group);
                group.clear();
            }
            group.emplace(entry.first, entry.second);
        }
        if (!group.empty()) downloadBatchGroup(group);
    }
    // Reset before the batch's success is announced: its callback may start the next batch at once.
    _supportsResuming = false;
    clearBatchRecords();
    batchLock.unlock();
    // Queued whatever became of the units, and for an empty batch too; failed units report through
    // errorCallback. The empty URL and path mark it as the batch's own success, with the batch id
    // as customId.
    queueSuccess("", "", batchId);
}

namespace downloader_detail {

// Ends the probe at the first body byte: only the status of the ranged answer matters.
size_t discardBody(char*, size_t, size_t, void*) {
    return 0;
}

}  // namespace downloader_detail

void Downloader::probeHeader(CURL* curl, const std::string& srcUrl) {
    if (!network::TransferSecurity::isAllowedUrl(srcUrl) || !network::TransferSecurity::applyTo(curl)) return;
    curl_easy_setopt(curl, CURLOPT_URL, srcUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_RANGE, "0-");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downloader_detail::discardBody);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, downloader_detail::kMaxRedirects);
    if (_connectionTimeout != 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, downloader_detail::kLowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, downloader_detail::kLowSpeedTime);
    const CURLcode result = curl_easy_perform(curl);
    // discardBody makes CURLE_WRITE_ERROR the usual end, and CURLE_OK comes with an empty body.
    // 206 shows that ranges work; 200 means that the server ignored the range, and the flag stays
    // false.
    if ((result == CURLE_OK || result == CURLE_WRITE_ERROR) && downloader_detail::responseCode(curl) == 206)
        _supportsResuming = true;
}

// Four steps: set up a handle for each unit, drive them together, read the results, then close
// each file and rename, restart or report it. A unit that fails during set-up is reported and
// skipped, and the others go on.
void Downloader::downloadBatchGroup(const DownloadUnits& units) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        notifyError(MULTI_HANDLE_ERROR,
                    "Unable to continue the download process: [curl error]curl_multi_init failed", "", 0,
                    CURLM_OUT_OF_MEMORY);
        return;
    }

    for (const auto& entry : units) {
        const DownloadUnit& unit = entry.second;
        if (!network::TransferSecurity::isAllowedUrl(unit.srcUrl)) {
            notifyError(TRANSFER_ERROR, downloader_detail::curlErrorText(CURLE_UNSUPPORTED_PROTOCOL),
                        unit.customId, CURLE_UNSUPPORTED_PROTOCOL);
            continue;
        }
        auto record = std::make_unique<BatchRecord>();
        record->batch = true;
        record->scheduler = _scheduler.load();
        record->storagePath = unit.storagePath;
        if (!prepareDownload(unit.srcUrl, unit.storagePath, unit.customId, unit.resumeDownload, &record->file,
                             &record->progress, true)) {
            continue;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            fclose(record->file.fp);
            notifyError(TRANSFER_ERROR, "Can not init curl with curl_easy_init", unit.customId);
            continue;
        }
        record->file.curl = curl;
        if (!applyCommonOptions(curl, unit.srcUrl, record->file.fp, record.get(), true)) {
            fclose(record->file.fp);
            curl_easy_cleanup(curl);
            notifyError(TRANSFER_ERROR, downloader_detail::curlErrorText(CURLE_SSL_CACERT_BADFILE),
                        unit.customId, CURLE_SSL_CACERT_BADFILE);
            continue;
        }
        if (_supportsResuming.load() && unit.resumeDownload) {
            // An earlier partial file gives the offset: with 5000 bytes on disk the request starts
            // at byte 5000. An empty or new file has size 0 and is asked for whole.
            const long size = downloader_detail::fileSize(record->tempPath());
            if (size > 0) {
                record->resumeFrom = size;
                curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(size));
            }
        }
        const CURLMcode added = curl_multi_add_handle(multi, curl);
        // The record is not in _batchRecords yet, so clearBatchRecords would not reach its stream
        // and handle; both are released here.
        if (added != CURLM_OK) {
            fclose(record->file.fp);
            curl_easy_cleanup(curl);
            notifyError(MULTI_HANDLE_ERROR,
                        downloader_detail::formatText("Unable to add curl handler for %s: [curl error]%s",
                                                      unit.customId.c_str(), curl_multi_strerror(added)),
                        unit.customId, 0, added);
            continue;
        }
        _batchRecords.push_back(std::move(record));
    }

    auto reportMultiError = [this](CURLMcode code) {
        notifyError(
            MULTI_HANDLE_ERROR,
            std::string("Unable to continue the download process: [curl error]") + curl_multi_strerror(code),
            "", 0, code);
    };
    int running = 0;
    CURLMcode code;
    do {
        code = curl_multi_perform(multi, &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    if (code != CURLM_OK) {
        reportMultiError(code);
    } else {
        while (running > 0) {
            int ready = 0;
            code = curl_multi_wait(multi, nullptr, 0, downloader_detail::kMultiWaitMs, &ready);
            if (code != CURLM_OK) {
                reportMultiError(code);
                // Leaving the loop early leaves finished false on the open transfers; they are
                // later reported as INCOMPLETE_DOWNLOAD and keep the bytes they have.
                break;
            }
            do {
                code = curl_multi_perform(multi, &running);
            } while (code == CURLM_CALL_MULTI_PERFORM);
            if (code != CURLM_OK) {
                reportMultiError(code);
                break;
            }
        }
    }
    // Read while the handles are still attached, as removing one drops its message. The private
    // pointer set in applyCommonOptions leads from the handle back to its record.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        auto* record = static_cast<BatchRecord*>(owner);
        if (!record) continue;
        record->finished = true;
        record->result = message->data.result;
        if (record->result == CURLE_OK &&
            !downloader_detail::isSuccessStatus(downloader_detail::responseCode(record->file.curl)))
            record->result = CURLE_HTTP_RETURNED_ERROR;
    }

    // Units whose server refused the resume (it answered the ranged request with the whole file);
    // they start over once, from the first byte.
    DownloadUnits restart;
    for (auto& record : _batchRecords) {
        // The order matters: the status needs the live handle, the close must flush the file
        // before a rename, and an easy handle leaves the multi handle before it is cleaned up.
        // Both fields become null so that clearBatchRecords does not release them twice.
        const long status = downloader_detail::responseCode(record->file.curl);
        const bool closed = fclose(record->file.fp) == 0;
        record->file.fp = nullptr;
        curl_multi_remove_handle(multi, record->file.curl);
        curl_easy_cleanup(record->file.curl);
        record->file.curl = nullptr;

        const Downloader::ProgressData& data = record->progress;
        const std::string tempName = data.name + downloader_detail::kTempSuffix;
        bool complete = record->finished && record->result == CURLE_OK && closed;
        // Asked for the rest of a file that was already whole: the server says so with 416 and the
        // full size, and the partial file is in fact the file.
        if (!complete && record->finished && status == 416 && record->resumeFrom > 0 &&
            record->contentRange == "bytes */" + std::to_string(record->resumeFrom)) {
            complete = closed;
        }
        if (complete) {
            if (!downloader_detail::renameFile(data.path, tempName, data.name)) {
                notifyError(
                    FILE_CREATION_FAILED,
                    downloader_detail::formatText("Can not rename %s to %s: errno %d",
                                                  record->tempPath().c_str(), data.name.c_str(), errno),
                    data.customId);
            } else if (!record->successAnnounced) {
                queueSuccess(data.url, data.path + data.name, data.customId);
            }
            continue;
        }
        // libcurl reports CURLE_RANGE_ERROR when the server ignores the requested offset. The new
        // unit has resumeDownload false, so its resumeFrom stays 0 and it cannot come back here:
        // the recursion below goes one level deep.
        if (closed && record->finished && record->result == CURLE_RANGE_ERROR && record->resumeFrom > 0) {
            downloader_detail::removeFile(record->tempPath());
            restart.emplace(data.customId,
                            DownloadUnit{data.url, data.path + data.name, data.customId, false});
            continue;
        }
        if (!closed) {
            notifyError(FILE_CREATION_FAILED,
                        downloader_detail::formatText("Can not write file %s: errno %d",
                                                      record->tempPath().c_str(), errno),
                        data.customId);
        } else if (record->finished && record->result == CURLE_HTTP_RETURNED_ERROR) {
            notifyError(TRANSFER_ERROR, downloader_detail::curlErrorText(record->result), data.customId,
                        record->result);
        } else {
            // Cut short (the server dropped the connection, a time-out): the ".temp" file stays for a
            // later resume.
            notifyError(INCOMPLETE_DOWNLOAD, "Unable to download file", data.customId,
                        record->finished ? record->result : 0);
        }
        // An HTTP error, or a file that received nothing, leaves nothing worth resuming.
        const long size = downloader_detail::fileSize(record->tempPath());
        // After a 416 the same offset would be asked for again at the next resume, so that partial
        // file goes whatever its size.
        if (size == 0 || (status == 416 && record->resumeFrom > 0))
            downloader_detail::removeFile(record->tempPath());
    }
    curl_multi_cleanup(multi);
    // The records must be gone before the restart, since the nested call walks the whole of
    // _batchRecords and these have neither stream nor handle any more.
    clearBatchRecords();
    if (!restart.empty()) downloadBatchGroup(restart);
}

// Releases what is still open and empties the list. After a group that ran to its end both fields
// are null, so only the records themselves go.
void Downloader::clearBatchRecords() {
    for (auto& record : _batchRecords) {
        if (record->file.fp) fclose(record->file.fp);
        if (record->file.curl) curl_easy_cleanup(record->file.curl);
    }
    _batchRecords.clear();
}

}  // namespace extension
}  // namespace bolt
