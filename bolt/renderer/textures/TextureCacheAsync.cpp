#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

TextureCache::AsyncRequest::AsyncRequest(std::string path, LoadCallback fn, Image* img)
    : fullPath(std::move(path)), callback(std::move(fn)), image(img) {}

TextureCache::AsyncRequest::~AsyncRequest() {
    if (image) image->release();
}

namespace texture_loader_detail {

// The loader reads files by absolute path only and without the file service's search-path state,
// which belongs to the main thread (and which the director may tear down while we decode). A
// missing file was named on the main thread when it was asked for; the reader names one that is
// there and cannot be read, and refuses without waiting what is not a regular file.
bool readAbsoluteFile(const std::string& fullPath, Data* out) {
    if (fullPath.empty() || fullPath[0] != '/') return false;
    ssize_t size = 0;
    unsigned char* bytes = regular_file::readWhole(fullPath, &size);
    if (!bytes) return false;
    out->takeBuffer(bytes, size);
    return true;
}

}  // namespace texture_loader_detail

void TextureCache::addImageAsync(const std::string& path, const LoadCallback& callback) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(path) : std::string();

    auto found = _textures.find(fullPath);
    if (found != _textures.end()) {
        if (callback) callback(found->second);
        return;
    }
    // A missing file is named here, on the main thread; its request still goes the whole way, so
    // the callback gets its null in a later frame as for any other load.
    if (files && (fullPath.empty() || !files->isFileExist(fullPath)))
        files->warnFileNotFound("TextureCache", path);

    if (!_requestQueue) {
        _requestQueue.reset(new std::deque<std::unique_ptr<AsyncRequest>>());
        _resultQueue.reset(new std::deque<std::unique_ptr<AsyncResult>>());
        _needQuit = false;
        try {
            _loadingThread.reset(new std::thread(&TextureCache::loaderThreadMain, this));
        } catch (const std::system_error& error) {
            printLog("TextureCache: thread constructor failed: %s", error.what());
            _requestQueue.reset();
            _resultQueue.reset();
            if (callback) callback(nullptr);
            return;
        }
    }

    if (_asyncRefCount == 0) scheduleCompletion();
    ++_asyncRefCount;

    auto request = std::make_unique<AsyncRequest>(fullPath, callback, new (std::nothrow) Image());
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue->push_back(std::move(request));
    }
    _sleepCondition.notify_one();
}

bool TextureCache::needsDecoding(const std::string& fullPath) {
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        if (_textures.count(fullPath)) return false;
    }
    std::lock_guard<std::mutex> lock(_resultMutex);
    for (const auto& result : *_resultQueue) {
        if (result->request->fullPath == fullPath) return false;
    }
    return true;
}

void TextureCache::loaderThreadMain() {
    for (;;) {
        std::unique_ptr<AsyncRequest> request;
        {
            // The queue test and the start of the sleep are one step under this mutex, so a push
            // and its notify cannot slip between them.
            std::unique_lock<std::mutex> lock(_requestMutex);
            _sleepCondition.wait(lock, [this] { return !_requestQueue->empty() || _needQuit.load(); });
            if (_requestQueue->empty()) break;  // quitting, and everything queued was served
            request = std::move(_requestQueue->front());
            _requestQueue->pop_front();
        }

        auto result = std::make_unique<AsyncResult>();
        if (request->image && !needsDecoding(request->fullPath)) {
            result->skipped = true;
        } else if (request->image) {
            Data bytes;
            if (texture_loader_detail::readAbsoluteFile(request->fullPath, &bytes)) {
                result->decoded = request->image->initWithImageData(bytes.getBytes(), bytes.getSize());
                if (!result->decoded)
                    BOLT_LOG_WARN("TextureCache: cannot decode \"%s\": %s", request->fullPath.c_str(),
                                  request->image->getDecodeError().c_str());
            }
        }
        result->request = std::move(request);
        std::lock_guard<std::mutex> lock(_resultMutex);
        _resultQueue->push_back(std::move(result));
    }
}

void TextureCache::completeAsyncLoads(float /*dt*/) {
    std::unique_ptr<AsyncResult> result;
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        if (!_resultQueue || _resultQueue->empty()) return;
        result = std::move(_resultQueue->front());
        _resultQueue->pop_front();
    }
    AsyncRequest& request = *result->request;

    Texture2D* texture = nullptr;
    auto found = _textures.find(request.fullPath);
    if (found != _textures.end()) {
        // Cached meanwhile: every requester shares that texture, nothing is uploaded twice.
        texture = found->second;
    } else if (result->decoded) {
        auto* made = new (std::nothrow) Texture2D();
        // A failed upload is never cached or handed out: the requester gets null.
        if (made && made->initWithImage(request.image)) {
            storeTexture(request.fullPath, made);
            made->retain();
            made->autorelease();
            texture = made;
        } else {
            if (made) made->release();
            printLog("TextureCache: cannot make a texture of \"%s\"", request.fullPath.c_str());
        }
    } else if (result->skipped) {
        // The texture the loader saw was removed (a purge) before this frame: load the file here
        // rather than answer a loadable file with null.
        texture = addImage(request.fullPath);
    }

    // Out of the queue, so unbindImageAsync can no longer reach this callback.
    LoadCallback callback = std::move(request.callback);
    if (callback) callback(texture);
    result.reset();

    if (--_asyncRefCount <= 0) {
        _asyncRefCount = 0;
        unscheduleCompletion();
    }
}

void TextureCache::unbindImageAsync(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(path) : std::string();
    std::lock_guard<std::mutex> lock(_resultMutex);
    if (!_resultQueue) return;
    for (auto& result : *_resultQueue) {
        if (result->request->fullPath == fullPath) {
            result->request->callback = nullptr;
            return;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_resultMutex);
    if (!_resultQueue) return;
    for (auto& result : *_resultQueue) result->request->callback = nullptr;
}

std::size_t TextureCache::getWaitingResultCount() const {
    std::lock_guard<std::mutex> lock(_resultMutex);
    return _resultQueue ? _resultQueue->size() : 0;
}

void TextureCache::waitForQuit() {
    {
        // Under the loader's mutex, so the flag cannot change between its test and its sleep.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_all();
    if (_loadingThread) {
        if (_loadingThread->joinable()) _loadingThread->join();
        _loadingThread.reset();
    }
    // The loader has served every queued request; the results nobody collected are dropped.
    std::unique_ptr<std::deque<std::unique_ptr<AsyncRequest>>> requests;
    std::unique_ptr<std::deque<std::unique_ptr<AsyncResult>>> results;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        requests = std::move(_requestQueue);
    }
    {
        std::lock_guard<std::mutex> lock(_resultMutex);
        results = std::move(_resultQueue);
    }
    // Nothing is left to answer, so a later request starts counting (and scheduling) afresh.
    _asyncRefCount = 0;
    unscheduleCompletion();
}

void TextureCache::scheduleCompletion() {
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) {
        printLog("TextureCache: no scheduler to complete asynchronous loads on");
        return;
    }
    scheduler->scheduleMemberCallback(static_cast<SEL_SCHEDULE>(&TextureCache::completeAsyncLoads), this,
                                      0.0f, false);
    if (_scheduler != scheduler) {
        scheduler->retain();
        if (_scheduler) _scheduler->release();
        _scheduler = scheduler;
    }
}

void TextureCache::unscheduleCompletion() {
    if (!_scheduler) return;
    _scheduler->unscheduleMemberCallback(static_cast<SEL_SCHEDULE>(&TextureCache::completeAsyncLoads), this);
    _scheduler->release();
    _scheduler = nullptr;
}

}  // namespace bolt
