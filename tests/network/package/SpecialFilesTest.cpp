#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/network/TransferSecurity.h"
#include "bolt/network/download/Downloader.h"
#include "bolt/network/http/HttpCookieJar.h"
#include "bolt/network/update/Manifest.h"
#include "bolt/network/update/UpdateFiles.h"
#include "tests/network/package/PackageTestSupport.h"

namespace bolt {
namespace package_test {

using file_test_folders::TempFolders;

class NetworkSpecialFilesTest : public PackageUpdaterTest {};

// A FIFO where the network code reads or writes one of its files: each answers its failure at
// once, through the path it takes for a file it cannot open, and names the FIFO. Opened in
// blocking mode, the FIFO would stop the thread for good (a read waits for a writer, a write for
// a reader); for the updaters' and the downloader's own files that is also the main thread.
TEST_F(NetworkSpecialFilesTest, AFifoIsNeitherReadNorWrittenButRefusedAtOnce) {
    // Without the ".saving" (or ".temp") a scratch file is made beside.
    const auto target = [](const std::string& fifo, const std::string& suffix) {
        return fifo.substr(0, fifo.size() - suffix.size());
    };
    struct Case {
        const char* what;
        std::string name;  // of the FIFO, in the storage folder
        std::function<bool(const std::string&)> refuses;
    };
    const std::vector<Case> cases = {
        {"cookie file", "cookies.txt",
         [](const std::string& fifo) { return !network::HttpCookieJar(fifo).readFile(); }},
        {"pinned certificate", "pinned.pem",
         [](const std::string& fifo) {
             return network::TransferSecurity::readCertificateAsPem(fifo).empty();
         }},
        {"asset digest", "asset.png",
         [](const std::string& fifo) { return extension::Manifest::md5OfFile(fifo).empty(); }},
        {"manifest save", "project.manifest.saving",
         [&](const std::string& fifo) {
             auto* manifest = new extension::Manifest();
             const bool saved = manifest->saveDocument(target(fifo, ".saving"));
             manifest->release();
             return !saved;
         }},
        {"journal read", "journal",
         [&](const std::string& fifo) {
             std::string error;
             return !extension::update_files::rollForward(storage, fifo, &error) &&
                    error == "unreadable journal " + fifo;
         }},
        {"journal write", "next-journal.saving",
         [&](const std::string& fifo) {
             return !extension::update_files::writeJournal(target(fifo, ".saving"), {});
         }},
        {"download", "file.bin.temp",
         [&](const std::string& fifo) {
             auto downloader = std::make_shared<extension::Downloader>();
             bool creationFailed = false;
             downloader->errorCallback = [&](const extension::Downloader::Error& error) {
                 creationFailed = error.code == extension::Downloader::FILE_CREATION_FAILED;
             };
             downloader->downloadAsync(server.url("/version"), target(fifo, ".temp"), "file");
             return creationFailed;
         }},
        {"package", AssetsManager::kTemporaryPackageName,
         [&](const std::string&) { return runUpdate(makeManager()) == std::vector<std::string>{"e0"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = TempFolders::makeFifo(storage + c.name);
        LogCapture log;
        bool refused = false;
        EXPECT_TRUE(TempFolders::returnsPromptly(fifo, [&] { refused = c.refuses(fifo); }));
        EXPECT_TRUE(refused);
        EXPECT_TRUE(log.contains("warning: FileUtils: \"" + fifo + "\" is not a regular file\n"))
            << log.text();
    }
}

}  // namespace package_test
}  // namespace bolt
