#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "bolt/foundation/Ref.h"

namespace bolt {

class Image;
class Scheduler;
class Texture2D;

// Where image files become textures: every texture it makes is kept under the file's full path (or
// the caller's key for decoded images), so a file is decoded and uploaded once however many users
// it has. A single loader thread decodes files in the background; the main thread turns one
// decoded image per frame into a texture and answers the requester.
// Every operation is for the main thread; only the loader runs elsewhere.
class TextureCache : public Ref {
public:
    using LoadCallback = std::function<void(Texture2D*)>;

    TextureCache();
    // Stops the loader first when its owner did not.
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    virtual std::string getDescription() const;

    // Loads (or finds) the file's texture; null when the file cannot be found, decoded or uploaded.
    // The texture is not retained for the caller.
    Texture2D* addImage(const std::string& path);
    // A texture of an already decoded image, kept under the key as given; null when it fails.
    Texture2D* addImage(Image* image, const std::string& key);

    // Decodes on the loader thread and calls back on the main thread with the texture, or null
    // when the file could not be loaded. A file already cached is answered before this returns.
    virtual void addImageAsync(const std::string& path, const LoadCallback& callback);
    // The waiting result for this file still becomes a texture, but nobody is called.
    virtual void unbindImageAsync(const std::string& path);
    virtual void unbindAllImageAsync();
    // Decoded files waiting for the main thread to make their textures.
    std::size_t getWaitingResultCount() const;

    // The key as given, then its full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // Decodes a cached file again into its existing texture (or loads it when not cached).
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    // Drops every texture that nobody but the cache holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // Lets the loader finish the requests already queued, then joins it. Results still waiting
    // are dropped without an answer.
    void waitForQuit();

    // One line per texture with its memory, then the total.
    std::string getCachedTextureInfo() const;

    // Fills the director's texture-cache table so that the director makes, purges and tears down
    // this cache.
    static void installDirectorHooks();

private:
    // The image is made (and later released) on the main thread, so that object ids and script
    // notifications never happen on the loader; the loader only fills it with pixels.
    struct AsyncRequest {
        std::string fullPath;
        LoadCallback callback;
        Image* image = nullptr;  // owned

        AsyncRequest(std::string path, LoadCallback fn, Image* img);
        ~AsyncRequest();
        AsyncRequest(const AsyncRequest&) = delete;
        AsyncRequest& operator=(const AsyncRequest&) = delete;
    };
    struct AsyncResult {
        std::unique_ptr<AsyncRequest> request;
        bool decoded = false;  // the request's image holds the file's pixels
        bool skipped = false;  // not decoded: the file was cached or already waiting when the loader looked
    };

    void loaderThreadMain();
    void completeAsyncLoads(float dt);
    // Decides on the loader thread whether a request still needs decoding.
    bool needsDecoding(const std::string& fullPath);
    void storeTexture(const std::string& key, Texture2D* texture);
    void eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator entry);
    void scheduleCompletion();
    void unscheduleCompletion();

    std::unique_ptr<std::thread> _loadingThread;
    std::unique_ptr<std::deque<std::unique_ptr<AsyncRequest>>> _requestQueue;
    std::unique_ptr<std::deque<std::unique_ptr<AsyncResult>>> _resultQueue;
    std::mutex _requestMutex;         // the request queue; the loader sleeps on it
    mutable std::mutex _resultMutex;  // the result queue and the callbacks of the results in it
    std::condition_variable _sleepCondition;
    std::atomic<bool> _needQuit{false};
    int _asyncRefCount = 0;  // requests not yet answered

    std::unordered_map<std::string, Texture2D*> _textures;
    // Held by the main thread while it changes the map, and by the loader while it looks a key up.
    mutable std::mutex _texturesMutex;
    // The scheduler running the completion step, retained while it is scheduled.
    Scheduler* _scheduler = nullptr;
};

}  // namespace bolt
