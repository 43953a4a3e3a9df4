#pragma once

// What the single-package updater's tests share: zip packages built at run time, a delegate that
// records what it hears, and a fixture with a loopback server, fresh folders and fresh settings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/update/AssetsManager.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/support/net/LoopbackHttpServer.h"

namespace bolt {
namespace package_test {

using extension::AssetsManager;
using extension::AssetsManagerDelegateProtocol;

struct ZipEntry {
    std::string name;
    std::string data;
};

// The bytes of a zip archive holding these entries (deflated), in this order. Folder entries are
// names ending in '/' with no data.
inline std::string makeZip(const std::string& scratchFolder, const std::vector<ZipEntry>& entries) {
    const std::string path = scratchFolder + "scratch.zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return std::string();
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info = {};
        if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            (!entry.data.empty() &&
             zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) !=
                 ZIP_OK) ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            return std::string();
        }
    }
    zipClose(zip, nullptr);
    std::string bytes = file_test_folders::TempFolders::read(path);
    std::remove(path.c_str());
    return bytes;
}

// Bytes that deflate poorly, so that a package is big enough to report several percents.
inline std::string noise(size_t size, unsigned seed = 1) {
    std::string text(size, '\0');
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return text;
}

// "p<percent>", "e<code>" and "s", in the order heard.
struct RecordingDelegate : AssetsManagerDelegateProtocol {
    std::vector<std::string> heard;
    std::vector<int> percents;

    std::function<void(int)> afterError;  // run after an error is recorded

    void onUpdateError(int errorCode) override {
        heard.push_back("e" + std::to_string(errorCode));
        if (afterError) afterError(errorCode);
    }
    void onUpdateProgress(int percent) override {
        heard.push_back("p" + std::to_string(percent));
        percents.push_back(percent);
    }
    void onUpdateSuccess() override { heard.push_back("s"); }

    // What was heard other than progress.
    std::vector<std::string> results() const {
        std::vector<std::string> out;
        for (const std::string& item : heard)
            if (item[0] != 'p') out.push_back(item);
        return out;
    }
};

inline bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class PackageUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::destroyInstance();
        folders = std::make_unique<file_test_folders::TempFolders>();
        storage = folders->documents + "update/";
        ASSERT_TRUE(sim::Paths::makeDirectories(storage));
        ASSERT_TRUE(server.start());
        scheduler = Director::getInstance()->getScheduler();
        ASSERT_NE(scheduler, nullptr);
        server.serveBytes("/version", "2.0");
    }

    void TearDown() override {
        for (AssetsManager* manager : managers) {
            // The worker and its tasks hold a reference until they are done.
            EXPECT_TRUE(settle(manager));
            manager->release();
        }
        managers.clear();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        network::TransferSecurity::setTrustedCaFile("");
        UserDefault::getInstance()->flush();
        UserDefault::destroyInstance();
        server.stop();
        folders.reset();
    }

    // A new updater for this server's package path, released at the end of the test.
    AssetsManager* makeManager(const std::string& packagePath = "/pkg.zip",
                               const std::string& versionPath = "/version") {
        auto* manager = new AssetsManager(server.url(packagePath).c_str(), server.url(versionPath).c_str(),
                                          storage.c_str());
        manager->setDelegate(&delegate);
        managers.push_back(manager);
        return manager;
    }

    // Runs frames until `done` holds; false after a minute.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            scheduler->runFrame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs frames until the update has finished: its worker's last task gives back the reference
    // the worker took, so only the test's own remains.
    bool settle(AssetsManager* manager) {
        return pumpUntil([manager] { return manager->getReferenceCount() == 1; });
    }

    // Starts an update and runs frames until it has finished; what the delegate heard since.
    std::vector<std::string> runUpdate(AssetsManager* manager) {
        delegate = RecordingDelegate();
        manager->update();
        EXPECT_TRUE(settle(manager));
        scheduler->runFrame(1.0f / 60);  // tasks queued by a check that started no worker
        return delegate.results();
    }

    std::string setting(const char* prefix, const std::string& packageUrl) {
        return UserDefault::getInstance()->getStringForKey(
            AssetsManager::hashedKey(prefix, packageUrl).c_str(), std::string("<none>"));
    }
    void setSetting(const char* prefix, const std::string& packageUrl, const std::string& value) {
        UserDefault::getInstance()->setStringForKey(AssetsManager::hashedKey(prefix, packageUrl).c_str(),
                                                    value);
    }

    std::unique_ptr<file_test_folders::TempFolders> folders;
    std::string storage;
    testnet::LoopbackHttpServer server;
    Scheduler* scheduler = nullptr;
    RecordingDelegate delegate;
    std::vector<AssetsManager*> managers;
};

}  // namespace package_test
}  // namespace bolt
