/*
 * Runs an updater on the test's own thread: a test ships a local manifest, publishes a remote one,
 * makes the updater and runs scheduler frames until the awaited event arrives. The JSON builders
 * take their addresses from Site, and the fixture serves the matching paths, so what a manifest
 * names is what the server answers. The fixture's listener copies each event into a list that
 * tests query afterwards. The server has to be started before any manifest text is made, because
 * its address is part of that text.
 */
#pragma once

// What the updater tests share: a remote site on a loopback server (version file, manifest and
// assets made from a list), archives made with minizip's writer, and a fixture that owns one updater,
// its listener and the record of its events.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/network/update/AssetsManagerEx.h"
#include "bolt/network/update/EventAssetsManagerEx.h"
#include "bolt/network/update/EventListenerAssetsManagerEx.h"
#include "bolt/network/update/Manifest.h"
#include "tests/support/net/LoopbackHttpServer.h"
#include "tests/support/net/TempFolder.h"

namespace update_test {

using bolt::extension::AssetsManagerEx;
using bolt::extension::EventAssetsManagerEx;
using bolt::extension::EventListenerAssetsManagerEx;
using bolt::extension::Manifest;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::UpdateState;

// A missing file reads as an empty string, just like an empty one; use exists() to tell them
// apart.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces earlier contents. The folder must exist already, and the bytes are flushed when the
// stream closes on return.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Folders count too. stat() follows links, so a link whose target is gone counts as missing.
inline bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Gives 32 lowercase digits, since an MD5 digest has 16 bytes.
inline std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 gives "a" and then "7".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// Bytes that do not compress, so that an archive's data is long enough to damage in its middle.
inline std::string noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The same size and seed give the same bytes in every run. With 32-bit unsigned, seed 0 starts
    // at 7, the first step wraps to 3429651764, and its bits 16 to 23 give the byte 0x6c.
    unsigned state = seed * 2654435761u + 7u;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the byte is taken from
        // higher ones.
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

// A zip archive (deflated entries, in order) made with minizip's writer in a scratch file.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::string& scratchPath) {
    zipFile zip = zipOpen(scratchPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return std::string();
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // Names go in as given, so tests can build archives with repeated names or "../" in them.
        // A name ending in a slash with empty content makes a folder entry.
        zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, so the file can be read back only after
    // this.
    zipClose(zip, nullptr);
    std::string bytes = readFile(scratchPath);
    std::remove(scratchPath.c_str());
    return bytes;
}

// The "version" of a manifest file, or "(not loaded)".
inline std::string versionOfManifestFile(const std::string& path) {
    // Reference counted, so it is ended with release(); the version is copied into a string before
    // that.
    Manifest* manifest = new Manifest(path);
    std::string version = manifest->isLoaded() ? manifest->getVersion() : "(not loaded)";
    manifest->release();
    return version;
}

// One file of an update: the key and path written to the manifest, and the bytes the server gives
// out for that path.
struct Asset {
    Asset(std::string key_, std::string path_, std::string content_, bool compressed_ = false,
          std::string md5_ = std::string())
        : key(std::move(key_)),
          path(std::move(path_)),
          content(std::move(content_)),
          compressed(compressed_),
          md5(std::move(md5_)) {}
    std::string key;
    std::string path;
    std::string content;
    bool compressed = false;
    std::string md5;  // the digest of the content when empty
    // A given md5 is used as it stands, so a test can announce a digest that the served bytes do
    // not have.
    std::string digest() const { return md5.empty() ? md5Hex(content) : md5; }
};

// Escapes quotes and backslashes only, so the text must hold no control characters such as
// newlines. For example, a"b becomes "a\"b" with the outer quotes included.
inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Addresses of the remote side. The base has no slash at its end, since the methods add one.
struct Site {
    std::string base;  // "http://127.0.0.1:port"
    std::string packageUrl() const { return base + "/pkg/"; }
    std::string manifestUrl() const { return base + "/project.manifest"; }
    std::string versionUrl() const { return base + "/version.manifest"; }
};

// The manifest text; withVersionUrl=false leaves "remoteVersionUrl" out.
inline std::string manifestJson(const Site& site, const std::string& version,
                                const std::vector<Asset>& assets,
                                const std::vector<std::string>& searchPaths = {}, bool withVersionUrl = true,
                                const std::string& packageUrl = std::string()) {
    // An empty packageUrl stands for the site's own package folder.
    std::string json = "{\n  \"packageUrl\": " + quoted(packageUrl.empty() ? site.packageUrl() : packageUrl) +
                       ",\n  \"remoteManifestUrl\": " + quoted(site.manifestUrl()) + ",\n";
    if (withVersionUrl) json += "  \"remoteVersionUrl\": " + quoted(site.versionUrl()) + ",\n";
    json += "  \"version\": " + quoted(version) + ",\n  \"engineVersion\": \"3\",\n  \"assets\": {";
    for (size_t i = 0; i < assets.size(); ++i) {
        // The comma is written before each entry except the first, so none is left hanging and an
        // empty list gives an empty object.
        json += (i ? ",\n    " : "\n    ") + quoted(assets[i].key) +
                ": {\"path\": " + quoted(assets[i].path) + ", \"md5\": " + quoted(assets[i].digest()) +
                (assets[i].compressed ? ", \"compressed\": true" : "") + "}";
    }
    json += "\n  },\n  \"searchPaths\": [";
    for (size_t i = 0; i < searchPaths.size(); ++i) json += (i ? ", " : "") + quoted(searchPaths[i]);
    return json + "]\n}\n";
}

// Holds only the version and the manifest's address, with no assets.
inline std::string versionJson(const Site& site, const std::string& version) {
    return "{\"version\": " + quoted(version) + ", \"remoteManifestUrl\": " + quoted(site.manifestUrl()) +
           "}";
}

// A copy of an event's values, so that tests can look at them after the callback has returned.
struct Received {
    Code code;
    std::string assetId;
    std::string message;
    float percent;
    float percentByFile;
};

inline void pumpOnce() {
    bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60);
}

// The condition is tested before the first frame, so if it already holds no frame runs. False
// means that the time ran out.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pumpOnce();
        // Gives other threads time to work and keeps the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The director enables its event dispatcher when it starts running; headless tests do it themselves.
class DispatcherEnabled {
public:
    // The old state is read in the initializer, before the body switches the dispatcher on.
    DispatcherEnabled() : _wasEnabled(dispatcher()->isEnabled()) { dispatcher()->setEnabled(true); }
    // Looks the dispatcher up again, so the director must have one at this point.
    ~DispatcherEnabled() { dispatcher()->setEnabled(_wasEnabled); }
    // A copy would restore the old state a second time.
    DispatcherEnabled(const DispatcherEnabled&) = delete;
    DispatcherEnabled& operator=(const DispatcherEnabled&) = delete;

private:
    static bolt::EventDispatcher* dispatcher() { return bolt::Director::getInstance()->getEventDispatcher(); }
    bool _wasEnabled;
};

// One updater over a bundle folder (the shipped manifest) and a storage folder, with a site on a
// loopback server. FileUtils' search paths are restored afterwards.
class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = tmp.path() + "/bundle/";
        storage = tmp.path() + "/storage/";
        ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(bundle));
        ASSERT_TRUE(server.start());
        // The port is part of the base address, so it is read after the server has started.
        site.base = server.baseUrl();
        savedSearchPaths = bolt::FileUtils::getInstance()->getSearchPaths();
        // Built here rather than with the fixture, so that TearDown can end it at a chosen point.
        dispatcherEnabled.emplace();
    }

    void TearDown() override {
        // Goes first, so the listener is off before the frames below run and nothing they send is
        // recorded.
        destroyManager();
        // Let the last tasks of finished transfers run before the folders go.
        for (int i = 0; i < 5; ++i) pumpOnce();
        bolt::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        dispatcherEnabled.reset();
        // destroyManager() gives up only the fixture's own references; this drops those the pool
        // may still hold.
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::string shippedPath() const { return bundle + "project.manifest"; }

    // Call it before makeManager(), which hands this path to the updater.
    void ship(const std::string& version, const std::vector<Asset>& assets,
              const std::vector<std::string>& searchPaths = {}, bool withVersionUrl = true) {
        writeFile(shippedPath(), manifestJson(site, version, assets, searchPaths, withVersionUrl));
    }

    // The remote version file and manifest.
    void publishManifest(const std::string& version, const std::vector<Asset>& assets,
                         const std::vector<std::string>& searchPaths = {}) {
        // Both files carry the same version. No asset is served here, so a test can leave one out
        // or serve other bytes.
        server.serveBytes("/version.manifest", versionJson(site, version));
        server.serveBytes("/project.manifest", manifestJson(site, version, assets, searchPaths));
    }
    // The server path matches packageUrl() plus the asset's path; the key plays no part.
    void serveAsset(const Asset& asset) { server.serveBytes("/pkg/" + asset.path, asset.content); }
    // The version file, the manifest and every asset's bytes.
    void publish(const std::string& version, const std::vector<Asset>& assets,
                 const std::vector<std::string>& searchPaths = {}) {
        publishManifest(version, assets, searchPaths);
        for (const auto& asset : assets) serveAsset(asset);
    }
    // Transfers of asset files; the downloader's probe for range support ("Range: bytes=0-") is
    // not one.
    int downloads(const std::string& path) const {
        // The path is compared whole, so it includes "/pkg/". A probe followed by one transfer
        // counts as 1, and a request that resumes at a later byte counts as well.
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path == path && request.header("Range") != "bytes=0-";
        return n;
    }
    int assetRequests() const {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.path.compare(0, 5, "/pkg/") == 0 && request.header("Range") != "bytes=0-";
        return n;
    }
    // The first entries of FileUtils' search paths.
    std::vector<std::string> frontSearchPaths(size_t count) const {
        auto paths = bolt::FileUtils::getInstance()->getSearchPaths();
        // The smaller of the two sizes, because resize() would otherwise fill up the list with
        // empty strings.
        paths.resize(std::min(count, paths.size()));
        return paths;
    }

    void makeManager() {
        // Replaces any earlier updater but keeps the recorded events, so a test that makes a
        // second one still sees those of the first.
        destroyManager();
        manager = AssetsManagerEx::create(shippedPath(), storage);
        manager->retain();
        listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
            // Recorded before onEvent runs, so the hook already finds its own event at the end of
            // the list.
            events.push_back({static_cast<Code>(event->getEventCode()), event->getAssetId(),
                              event->getMessage(), event->getPercent(), event->getPercentByFile()});
            if (onEvent) onEvent(event);
        });
        listener->retain();
        bolt::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void destroyManager() {
        // The listener goes before the updater, so nothing sent during the updater's release is
        // recorded. The pointers are set to null, so a second call does nothing.
        if (listener) {
            bolt::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            listener->release();
            listener = nullptr;
        }
        if (manager) {
            manager->release();
            manager = nullptr;
        }
    }

    bool received(Code code) const {
        for (const auto& e : events)
            if (e.code == code) return true;
        return false;
    }
    int count(Code code) const {
        int n = 0;
        for (const auto& e : events) n += e.code == code;
        return n;
    }
    // The pointer leads into the event list and may dangle once another event is added, so do not
    // keep it across frames.
    const Received* first(Code code) const {
        for (const auto& e : events)
            if (e.code == code) return &e;
        return nullptr;
    }
    // Waits for one of the codes that end a check or an update.
    bool waitForEnd(double seconds = 60.0) {
        // Looks at all recorded events, so an end code left from an earlier check makes it return
        // at once; clear the list before waiting again. NoLocalManifest is not among the codes, so
        // waiting for it runs into the time-out.
        return pumpUntil(
            [this] {
                return received(Code::UpdateFinished) || received(Code::UpdateFailed) ||
                       received(Code::AlreadyUpToDate) || received(Code::ManifestParseFailed) ||
                       received(Code::ManifestDownloadFailed);
            },
            seconds);
    }
    // The codes received, without the progress reports.
    std::vector<Code> milestones() const {
        // Keeps the order of arrival and any repeats, so tests can compare whole sequences.
        std::vector<Code> codes;
        for (const auto& e : events)
            if (e.code != Code::UpdateProgress) codes.push_back(e.code);
        return codes;
    }

    // Needs an updater, so call it only after makeManager().
    int state() const { return manager->getState(); }

    // Declared before the server, so it is destroyed after it.
    bolt::testnet::TempFolder tmp{"bolt-update"};
    bolt::testnet::LoopbackHttpServer server;
    Site site;
    std::string bundle;
    std::string storage;
    std::vector<std::string> savedSearchPaths;
    std::optional<DispatcherEnabled> dispatcherEnabled;
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx* listener = nullptr;
    std::vector<Received> events;
    // Optional hook that runs inside the dispatch of an event, for tests that must act at that
    // very moment.
    std::function<void(EventAssetsManagerEx*)> onEvent;
};

}  // namespace update_test
