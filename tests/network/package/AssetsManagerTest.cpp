/*
 * Runs AssetsManager against a loopback HTTP server and checks what it reports, what it leaves in
 * the storage folder and which version codes it stores. The usual path is to serve a version text
 * and a zip, make an updater, run it while scheduler frames deliver its callbacks, and compare the
 * delegate's recording. A result reads "s" for success or "e" with the error code: e0 when the
 * package file cannot be created, e1 for a network failure, e2 for no new version, e3 for a
 * package that cannot be applied. The PackageKeysTest cases need no server and check only the
 * hashing of settings keys.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "tests/network/package/PackageTestSupport.h"
#include "tests/support/net/TempFolder.h"
#include "tests/support/net/TestCertificate.h"

namespace bolt {
namespace package_test {

using Results = std::vector<std::string>;

// Settings key prefix for the version last applied; the hash of the package URL is added to it, so
// each URL has its own record.
constexpr const char* kCurrent = AssetsManager::kCurrentVersionKey;
// Settings key prefix for the version whose package has been downloaded but not yet extracted. It
// lets a later run pick up the file instead of fetching it again, and it is emptied once the
// package is applied or refused.
constexpr const char* kDownloaded = AssetsManager::kDownloadedVersionKey;

// ---- the version check ----

TEST_F(PackageUpdaterTest, VersionCheckAnswersByTheStoredCode) {
    struct Case {
        const char* versionText;
        const char* stored;  // nullptr: nothing stored
        bool isNew;
    };
    const Case cases[] = {
        {"2.0", "2.0", false},
        {"2.0\n", "2.0", true},  // byte for byte: a final newline makes another version
        {"2.0", "1.0", true},
        {"2.0", nullptr, true},
    };
    AssetsManager* manager = makeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.versionText) + " against " + (c.stored ? c.stored : "nothing"));
        server.serveBytes("/version", c.versionText);
        if (c.stored) setSetting(kCurrent, manager->getPackageUrl(), c.stored);
        // Assigning a fresh recording drops the previous case's results but keeps the same object,
        // so the updater goes on reporting to it.
        delegate = RecordingDelegate();
        // The search paths are shared by all cases, and a case without a new version puts storage
        // first. Without this reset the next case would start with storage already there.
        FileUtils::getInstance()->setSearchPaths({folders->bundle});

        EXPECT_EQ(manager->checkUpdate(), c.isNew);
        // The answer comes back from checkUpdate at once, but the e2 report reaches the delegate
        // through the scheduler, so one frame has to run before it is read.
        scheduler->runFrame(1.0f / 60);
        EXPECT_EQ(delegate.results(), c.isNew ? Results{} : Results{"e2"});
        // With no new version the storage folder still goes first, as after an update.
        EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front() == storage, !c.isNew);
    }
}

TEST_F(PackageUpdaterTest, VersionRequestFailuresAreNetworkErrors) {
    // Starting a server and stopping it again yields a well-formed URL whose port has nobody
    // listening, so the connection is refused rather than answered with an HTTP error.
    testnet::LoopbackHttpServer closed;
    ASSERT_TRUE(closed.start());
    const std::string refusedUrl = closed.url("/version");
    closed.stop();

    const std::string urls[] = {server.url("/missing"), refusedUrl, "ftp://127.0.0.1/version",
                                "file:///etc/hostname"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        AssetsManager* manager = makeManager();
        manager->setVersionFileUrl(url.c_str());
        delegate = RecordingDelegate();
        EXPECT_FALSE(manager->checkUpdate());
        EXPECT_TRUE(pumpUntil([&] { return !delegate.heard.empty(); }));
        EXPECT_EQ(delegate.results(), Results{"e1"});
    }
    // No version file URL at all: nothing to ask, nothing reported.
    AssetsManager* manager = makeManager();
    // An empty URL returns false like a failure does, but without an e1. One frame is run before
    // looking, so that a wrongly queued report would have had its chance to arrive.
    manager->setVersionFileUrl("");
    delegate = RecordingDelegate();
    EXPECT_FALSE(manager->checkUpdate());
    scheduler->runFrame(1.0f / 60);
    EXPECT_TRUE(delegate.heard.empty());
}

TEST_F(PackageUpdaterTest, UntrustedHttpsServerIsRefused) {
    testnet::TempFolder certificates;
    const testnet::TestCertificate serverCertificate =
        testnet::TestCertificate::create(certificates.path(), "a");
    // A second, unrelated certificate. Trusting this one gives the client a valid CA file that
    // still does not vouch for the server, so the refusal comes from verification and not from an
    // unreadable file.
    const testnet::TestCertificate otherCertificate =
        testnet::TestCertificate::create(certificates.path(), "b");
    testnet::LoopbackHttpServer https(serverCertificate);
    ASSERT_TRUE(https.start());
    https.serveBytes("/version", "2.0");

    AssetsManager* manager = makeManager();
    manager->setVersionFileUrl(https.url("/version").c_str());

    network::TransferSecurity::setTrustedCaFile(otherCertificate.certificatePemPath);
    EXPECT_FALSE(manager->checkUpdate());
    EXPECT_TRUE(pumpUntil([&] { return !delegate.heard.empty(); }));
    EXPECT_EQ(delegate.results(), Results{"e1"});
    // No request was counted, so the refusal happened during the handshake, before the version
    // path was ever asked for.
    EXPECT_EQ(https.requestCount("/version"), 0);

    // The same server, once its certificate is trusted, is heard.
    network::TransferSecurity::setTrustedCaFile(serverCertificate.certificatePemPath);
    EXPECT_TRUE(manager->checkUpdate());
    EXPECT_EQ(https.requestCount("/version"), 1);
}

// ---- what update accepts ----

TEST_F(PackageUpdaterTest, PackageUrlMustHoldZipAndBeHttp) {
    const std::string package = makeZip(storage, {{"a.txt", "a"}});
    server.serveBytes("/pkg.zip", package);
    server.serveBytes("/get", package);
    server.serveBytes("/PKG.ZIP", package);
    server.redirect("/moved.zip", "/pkg.zip");
    server.redirect("/elsewhere.zip", "file:///etc/hostname");

    struct Case {
        std::string url;
        // Expected results for the URL. An empty list also stands for no version request, which
        // separates a URL turned down at the start from one that fails later, as the redirect to a
        // file URL does with e1.
        Results heard;  // empty and no version request: the update did not start
    };
    const Case cases[] = {
        {server.url("/pkg.zip"), {"s"}},
        {server.url("/get?file=pkg.zip&v=3"), {"s"}},  // ".zip" anywhere in the URL
        {server.url("/moved.zip"), {"s"}},             // redirects are followed...
        {server.url("/elsewhere.zip"), {"e1"}},        // ...to http and https only
        {server.url("/PKG.ZIP"), {}},                  // the test is case-sensitive
        {"ftp://127.0.0.1/pkg.zip", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        server.clearRequests();
        // Version records are kept per package URL and every case has a different one, so a
        // success in one case cannot make the next answer e2.
        AssetsManager* manager = makeManager();
        manager->setPackageUrl(c.url.c_str());
        EXPECT_EQ(runUpdate(manager), c.heard);
        EXPECT_EQ(server.requestCount("/version"), c.heard.empty() ? 0 : 1);
    }
}

// ---- the whole update ----

TEST_F(PackageUpdaterTest, FullUpdateExtractsRecordsAndPutsStorageFirst) {
    // Three megabytes, large enough for the download to pass through several percent values on its
    // way to 100.
    const std::string big = noise(3 * 1024 * 1024);
    server.serveBytes("/pkg.zip", makeZip(storage, {{"scripts/sub/main.lua", "return 42\n"},
                                                    {"assets/", ""},
                                                    {"assets/big.bin", big}}));
    FileUtils::getInstance()->setSearchPaths({folders->bundle});
    AssetsManager* manager = makeManager();
    const std::string url = manager->getPackageUrl();
    // An older stored code than the 2.0 being served makes this an update over an applied version
    // rather than a first install.
    setSetting(kCurrent, url, "1.0");

    EXPECT_EQ(runUpdate(manager), Results{"s"});

    // Progress: rising, ending at 100, all of it before the success.
    ASSERT_FALSE(delegate.percents.empty());
    // Strictly rising also means that no percent is reported twice.
    for (size_t i = 1; i < delegate.percents.size(); ++i)
        EXPECT_LT(delegate.percents[i - 1], delegate.percents[i]);
    EXPECT_EQ(delegate.percents.back(), 100);
    EXPECT_EQ(delegate.heard.back(), "s");

    // Two folders deep without folder entries of their own.
    EXPECT_EQ(file_test_folders::TempFolders::read(storage + "scripts/sub/main.lua"), "return 42\n");
    EXPECT_EQ(file_test_folders::TempFolders::read(storage + "assets/big.bin"), big);
    EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + AssetsManager::kTemporaryPackageName));
    // Entries are written under a ".temp" name first; none of those files may remain after a
    // successful update.
    EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + "assets/big.bin.temp"));

    EXPECT_EQ(setting(kCurrent, url), "2.0");
    EXPECT_EQ(setting(kDownloaded, url), "");
    EXPECT_EQ(manager->getVersion(), "2.0");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths().front(), storage);
    // The lookup goes through the search paths, which proves that the extracted script is found by
    // its relative name and not just present on disk.
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("scripts/sub/main.lua"),
              storage + "scripts/sub/main.lua");

    // The same version again: nothing downloaded.
    EXPECT_EQ(runUpdate(manager), Results{"e2"});
    EXPECT_EQ(server.requestCount("/pkg.zip"), 1);

    // Forgotten: downloaded and applied again, and the new download reports its own percents up
    // to 100 although the previous one ended there.
    manager->deleteVersion();
    // Only the version record is forgotten. An empty version differs from the served 2.0, so the
    // next update takes the whole path again, download included.
    EXPECT_EQ(manager->getVersion(), "");
    EXPECT_EQ(runUpdate(manager), Results{"s"});
    EXPECT_EQ(server.requestCount("/pkg.zip"), 2);
    ASSERT_FALSE(delegate.percents.empty());
    EXPECT_EQ(delegate.percents.back(), 100);
    EXPECT_EQ(manager->getVersion(), "2.0");
}

TEST_F(PackageUpdaterTest, SecondUpdateWhileBusyIsIgnored) {
    server.serveBytes("/pkg.zip", makeZip(storage, {{"a.txt", "a"}}));
    AssetsManager* manager = makeManager();
    delegate = RecordingDelegate();
    manager->update();
    manager->update();  // the first one's worker has not finished: its last task has not run
    EXPECT_TRUE(settle(manager));
    EXPECT_EQ(delegate.results(), Results{"s"});
    // A single version request shows that the second call was turned away before it touched the
    // network, not merely before the download.
    EXPECT_EQ(server.requestCount("/version"), 1);
    EXPECT_EQ(server.requestCount("/pkg.zip"), 1);
}

TEST_F(PackageUpdaterTest, PackageLeftByAnEarlierRunIsExtractedWithoutDownload) {
    // This body is not a zip, so an updater that fetched it would end in an error instead of
    // quietly passing.
    server.serveBytes("/pkg.zip", "must not be fetched");
    AssetsManager* manager = makeManager();
    const std::string url = manager->getPackageUrl();
    // Both halves of the leftover state are needed: the recorded code must equal the served
    // version, and the package must lie under the temporary name in the storage folder.
    setSetting(kDownloaded, url, "2.0");
    file_test_folders::TempFolders::write(storage + AssetsManager::kTemporaryPackageName,
                                          makeZip(storage, {{"kept.txt", "from the last run"}}));

    EXPECT_EQ(runUpdate(manager), Results{"s"});
    EXPECT_EQ(server.requestCount("/pkg.zip"), 0);
    EXPECT_EQ(file_test_folders::TempFolders::read(storage + "kept.txt"), "from the last run");
    EXPECT_EQ(setting(kCurrent, url), "2.0");
    EXPECT_EQ(setting(kDownloaded, url), "");
}

TEST_F(PackageUpdaterTest, DownloadFailuresKeepTheStoredCodes) {
    AssetsManager* manager = makeManager();
    const std::string url = manager->getPackageUrl();
    // The two codes differ from each other and from the served 2.0, so any write, swap or clearing
    // shows up below. As 1.5 is not the served version, it does not count as a waiting package and
    // the updater goes on to download.
    setSetting(kCurrent, url, "1.0");
    setSetting(kDownloaded, url, "1.5");

    // No package at that URL.
    EXPECT_EQ(runUpdate(manager), Results{"e1"});
    EXPECT_EQ(setting(kCurrent, url), "1.0");
    EXPECT_EQ(setting(kDownloaded, url), "1.5");
    EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + AssetsManager::kTemporaryPackageName));

    // A storage folder that does not exist.
    server.serveBytes("/pkg.zip", makeZip(storage, {{"a.txt", "a"}}));
    manager->setStoragePath((storage + "missing").c_str());
    // The updater adds the final slash itself; file names are appended directly to this path.
    EXPECT_EQ(std::string(manager->getStoragePath()), storage + "missing/");
    // The package can be fetched now, so the failure is a local one: its file cannot be created in
    // a folder that does not exist. That is e0, not e1.
    EXPECT_EQ(runUpdate(manager), Results{"e0"});
    EXPECT_EQ(setting(kCurrent, url), "1.0");
    EXPECT_EQ(setting(kDownloaded, url), "1.5");
}

// Nothing is served at the package URL at first, so the first update fails with e1. The callback
// then puts the package in place and starts a second update from inside the report, which works
// only if the busy state has already been cleared.
TEST_F(PackageUpdaterTest, DelegateMayRetryFromItsErrorCallback) {
    AssetsManager* manager = makeManager();
    int retries = 0;
    delegate.afterError = [&](int code) {
        // The post-increment lets the first network error through (0 > 0 is false) and stops at
        // the second (1 > 0), so a retry that keeps failing cannot loop. Other error codes return
        // before the counter is touched.
        if (code != AssetsManager::NetworkError || retries++ > 0) return;
        server.serveBytes("/pkg.zip", makeZip(storage, {{"a.txt", "a"}}));
        manager->update();  // the failed update is over by the time it is reported
    };
    manager->update();
    // Waits for two results because the first one is only the failure; stopping there would check
    // the list before the retry had finished.
    EXPECT_TRUE(pumpUntil([&] { return delegate.results().size() == 2; }));
    EXPECT_TRUE(settle(manager));
    EXPECT_EQ(delegate.results(), (Results{"e1", "s"}));
    EXPECT_EQ(manager->getVersion(), "2.0");
}

// ---- packages that must not be applied ----

TEST_F(PackageUpdaterTest, BrokenOrEscapingPackagesAreRefused) {
    const std::string outside = folders->root + "outside.txt";
    std::string corrupt = makeZip(storage, {{"old.txt", std::string(20000, 'n')}});
    // A zip entry starts with a 30-byte header followed by its name, here the 7 bytes of old.txt.
    // Without extra fields the data begins at offset 37, so changes from 40 on leave the header
    // readable and damage only the contents.
    for (size_t i = 40; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);  // compressed data
    // Half of this archive is served in the truncated case. A zip keeps its central directory and
    // end record at the end, so the cut loses the part a reader starts from.
    const std::string whole = makeZip(storage, {{"old.txt", "new"}});

    struct Case {
        const char* what;
        std::string package;
    };
    // A good first entry and a damaged second one: the first must not be applied alone.
    std::string secondCorrupt = makeZip(storage, {{"old.txt", "new"}, {"b.txt", noise(20000, 4)}});
    // The first entry with its three bytes of text and the second entry's header end well before
    // offset 300, so only the second entry's data is damaged and the first can still be read in
    // full.
    for (size_t i = 300; i < 360; ++i) secondCorrupt[i] = static_cast<char>(secondCorrupt[i] ^ 0x5a);
    // Several packages begin with a good old.txt entry, so an updater that extracts as it goes
    // would be caught by the changed file. The path a/../../outside.txt climbs out only once it is
    // resolved, so looking for a leading ".." is not enough. A backslash is an ordinary character
    // in POSIX file names, yet such a name is refused too.
    const Case cases[] = {
        {"corrupt data", corrupt},
        {"corrupt second entry", secondCorrupt},
        {"name given twice", makeZip(storage, {{"old.txt", "new"}, {"old.txt", "newer"}})},
        {"control byte in a name", makeZip(storage, {{"old.txt", "new"}, {"b\x01.txt", "x"}})},
        {"updater's own file",
         makeZip(storage, {{"old.txt", "new"}, {AssetsManager::kTemporaryPackageName, "x"}})},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"not a zip", "<html>not found</html>"},
        {"parent folder", makeZip(storage, {{"old.txt", "new"}, {"../outside.txt", "escaped"}})},
        {"deep parent folder", makeZip(storage, {{"a/../../outside.txt", "escaped"}})},
        {"absolute path", makeZip(storage, {{outside, "escaped"}})},
        {"backslash", makeZip(storage, {{"..\\outside.txt", "escaped"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.serveBytes("/pkg.zip", c.package);
        // Written anew for each case, so that damage done by one package cannot hide or cause a
        // failure in the next.
        file_test_folders::TempFolders::write(storage + "old.txt", "old");
        AssetsManager* manager = makeManager();
        const std::string url = manager->getPackageUrl();
        setSetting(kCurrent, url, "1.0");

        EXPECT_EQ(runUpdate(manager), Results{"e3"});
        // The old contents must survive in every case: a package is applied whole or not at all.
        EXPECT_EQ(file_test_folders::TempFolders::read(storage + "old.txt"), "old");
        EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + "b.txt"));
        EXPECT_FALSE(file_test_folders::TempFolders::exists(outside));
        // A refused package must not leave half-written entries behind under their temporary
        // names.
        EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + "old.txt.temp"));
        // The next update downloads the package again; the applied version is untouched.
        EXPECT_EQ(setting(kDownloaded, url), "");
        EXPECT_EQ(setting(kCurrent, url), "1.0");
    }
}

TEST_F(PackageUpdaterTest, OversizedVersionTextIsANetworkErrorAndNothingIsStored) {
    server.serveBytes("/pkg.zip", makeZip(storage, {{"one.txt", "1"}}));
    // 65536 bytes are refused while the 200 bytes served further down are accepted, so the
    // updater's limit lies somewhere between the two.
    server.serveBytes("/version", std::string(64 * 1024, '7'));
    AssetsManager* manager = makeManager();
    EXPECT_EQ(runUpdate(manager), Results{"e1"});
    EXPECT_EQ(setting(kCurrent, manager->getPackageUrl()), "<none>");
    EXPECT_EQ(setting(kDownloaded, manager->getPackageUrl()), "<none>");
    EXPECT_FALSE(file_test_folders::TempFolders::exists(storage + "one.txt"));
    // A version text of a sensible length still works.
    server.serveBytes("/version", std::string(200, '7'));
    // The same updater is used again, which shows that the earlier failure did not leave it marked
    // as busy.
    EXPECT_EQ(runUpdate(manager), Results{"s"});
    EXPECT_EQ(manager->getVersion(), std::string(200, '7'));
}

// A server that answers, then sends its body at 2 bytes a second.
class TricklingServer {
public:
    // Binding with port 0 lets the system choose a free port, and getsockname reads it back. The
    // port stays 0 if any of these calls fails. The thread starts last, when the socket is already
    // listening, so a client can connect as soon as the constructor returns.
    TricklingServer() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(_fd, 4) == 0 && ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    // The order matters. The flag ends the sending loop, the shutdown wakes a thread still waiting
    // in accept (as it does on Linux), and the descriptor is closed only after the join, so the
    // thread never uses a closed or reused number.
    ~TricklingServer() {
        _stopping = true;
        ::shutdown(_fd, SHUT_RDWR);
        _thread.join();
        ::close(_fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/version"; }

private:
    // Serves a single client and reads its request only to get it out of the way. The header
    // promises 1000 bytes, sent as 500 pieces of 2 with ten waits of 100 ms after each, so the
    // full body would take about 500 seconds.
    void serve() {
        const int client = ::accept(_fd, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
        bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        for (int i = 0; ok && !_stopping && i < 500; ++i) {
            // MSG_NOSIGNAL turns writing to a client that has hung up into a failed send, which
            // ends the loop. Without it SIGPIPE would kill the test process.
            ok = ::send(client, "77", 2, MSG_NOSIGNAL) > 0;
            // The one-second pause is cut into slices so that the destructor's join waits for
            // about 100 ms at most.
            for (int wait = 0; wait < 10 && !_stopping; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(client);
    }

    int _fd = -1;
    int _port = 0;
    // Atomic because the destructor sets it on the test's thread while the serving thread reads
    // it.
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

// Some bytes arrive every second, so a timeout on silence alone would never fire; the check has to
// be bounded by its total time. The digits received by then must not be taken for a version, hence
// false and e1.
TEST_F(PackageUpdaterTest, TricklingVersionFileHoldsTheCallerOnlyAFewSeconds) {
    TricklingServer trickle;
    AssetsManager* manager = makeManager();
    manager->setVersionFileUrl(trickle.url().c_str());
    delegate = RecordingDelegate();
    // The steady clock is used because it cannot jump when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager->checkUpdate());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Bounded at five seconds; the margin is for a loaded machine (unbounded, it takes 500 s).
    EXPECT_LT(seconds, 20.0);
    EXPECT_TRUE(pumpUntil([&] { return !delegate.heard.empty(); }));
    EXPECT_EQ(delegate.results(), Results{"e1"});
    EXPECT_EQ(manager->getVersion(), "");
}

// Calls the progress function directly, so the steps need no real download. They share one updater
// and their order matters, since each is judged against the last percent reported.
TEST_F(PackageUpdaterTest, ProgressReportsEachNewPercentOnce) {
    AssetsManager* manager = makeManager();
    struct Step {
        int64_t total;
        int64_t downloaded;
        Results heard;
    };
    // Percents are rounded down: 100 of 300 gives 33 and 200 of 300 gives 66. The first 0 of 300
    // is reported, so an updater that has said nothing yet does not count as already being at 0. A
    // total of 0 is skipped, which also avoids dividing by it.
    const Step steps[] = {
        {0, 0, {}},                                              // size not known yet: nothing to say
        {0, 500, {}},        {300, 0, {"p0"}},    {300, 0, {}},  // the same percent again
        {300, 100, {"p33"}}, {300, 200, {"p66"}}, {300, 300, {"p100"}}, {300, 300, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.downloaded) + " of " + std::to_string(step.total));
        // Cleared for each step, so the comparison sees only what this call added.
        delegate = RecordingDelegate();
        EXPECT_EQ(extension::assetsManagerProgressFunc(manager, step.total, step.downloaded, 0, 0), 0);
        scheduler->runFrame(1.0f / 60);
        EXPECT_EQ(delegate.heard, step.heard);
    }
}

// ---- life time ----

TEST_F(PackageUpdaterTest, UpdaterDroppedMidUpdateStillReportsThroughItsCallbacks) {
    server.serveBytes("/pkg.zip", makeZip(storage, {{"a.txt", noise(512 * 1024)}}));
    std::vector<std::string> heard;
    // This updater gets plain callbacks instead of the fixture's delegate. They capture the local
    // list by reference, so the test must see the update through before it returns.
    AssetsManager* manager = AssetsManager::create(
        server.url("/pkg.zip").c_str(), server.url("/version").c_str(), storage.c_str(),
        [&](int code) { heard.push_back("e" + std::to_string(code)); }, [&](int) {},
        [&] { heard.push_back("s"); });
    manager->update();
    // The script side lets go: only the update itself keeps the updater alive now.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    // A few more frames after the first result would bring out a second report, or a late task
    // that touches an updater already released.
    for (int i = 0; i < 5; ++i) scheduler->runFrame(1.0f / 60);
    EXPECT_EQ(heard, Results{"s"});
    EXPECT_TRUE(isFile(storage + "a.txt"));
}

TEST_F(PackageUpdaterTest, DelegateRemovedBeforeResultsHearsNothing) {
    server.serveBytes("/pkg.zip", makeZip(storage, {{"a.txt", "a"}}));
    AssetsManager* manager = makeManager();
    manager->update();
    // No frame has run since update was called, so no result can have been delivered yet; whatever
    // the worker posts finds no delegate.
    manager->setDelegate(nullptr);
    EXPECT_TRUE(settle(manager));
    EXPECT_TRUE(delegate.heard.empty());
    EXPECT_EQ(manager->getVersion(), "2.0");  // the update itself went on
}

// ---- the settings keys ----

TEST(PackageKeysTest, KeysAreStableSignedAndDistinct) {
    // The hash of nothing is the hash's own seed constant, printed as a signed number.
    EXPECT_EQ(AssetsManager::packageUrlHash(""), 0x9ae16a3b2f90404fULL);
    // The hyphen is the minus sign, not a separator: 0x9ae16a3b2f90404f is 11160318154034397263,
    // and less 2^64 that is -7286425919675154353. A hash below 2^63 follows the prefix with
    // nothing in between.
    EXPECT_EQ(AssetsManager::hashedKey("current-version-code", ""),
              "current-version-code-7286425919675154353");

    // Every length through each of the hash's branches gives its own value, the same every time.
    const std::string text = noise(300, 7);
    std::set<uint64_t> seen;
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string part = text.substr(0, length);
        // The copy holds the same bytes at another address, so the hash must depend on the
        // contents alone.
        EXPECT_EQ(AssetsManager::packageUrlHash(part), AssetsManager::packageUrlHash(std::string(part)));
        seen.insert(AssetsManager::packageUrlHash(part));
    }
    // Lengths 0 to 300 give 301 prefixes, and as many different hashes means no two of them
    // collide.
    EXPECT_EQ(seen.size(), text.size() + 1);

    const std::string a = AssetsManager::hashedKey("current-version-code", "http://example.test/a.zip");
    const std::string b = AssetsManager::hashedKey("current-version-code", "http://example.test/b.zip");
    EXPECT_NE(a, b);
    // Searching backwards from position 0 can match only at the start, so this tests that the key
    // begins with the prefix.
    EXPECT_EQ(a.rfind("current-version-code", 0), 0u);
}

TEST(PackageKeysTest, HashMatchesTheReferenceStringHashForEveryLengthBranch) {
    // Known values of the 64-bit string hash the stored keys were first made with, for prefixes of
    // one text of lengths 0 to 140: every branch (0-16, 17-32, 33-64 and the 64-byte loop, once and
    // twice round) is crossed, and each boundary on both of its sides.
    std::string text;
    // Gives printable characters from '!' (33) to 'z' (122). As 7 and 90 share no factor, the text
    // repeats only after 90 characters, so neighbouring blocks differ.
    for (int i = 0; i < 140; ++i) text += static_cast<char>('!' + (i * 7) % 90);
    // Indexed by prefix length, 0 to 140. These values are fixed: if the hash gave others,
    // versions already stored under the old keys would no longer be found and an applied package
    // would look like none.
    static const uint64_t kKnown[141] = {
        11160318154034397263ULL, 673627790127086010ULL,   917577017319734101ULL,   14572980077720672570ULL,
        12689557662630216669ULL, 10942567766780385676ULL, 1579800004886856995ULL,  7455895561033895491ULL,
        15067780630744755224ULL, 638157910010790036ULL,   1394102400767580502ULL,  11345343020863984952ULL,
        329956644242280214ULL,   3564265186744748793ULL,  4352218716093442344ULL,  11998068062056042775ULL,
        17327111133197598232ULL, 3280086882653287633ULL,  356148121454540059ULL,   7930487863015462081ULL,
        12450175885333155506ULL, 8585848796945601371ULL,  10364356273039271192ULL, 5610699599137460973ULL,
        2640293695884122060ULL,  10338711851320636550ULL, 1011002973212193160ULL,  3803225811497921281ULL,
        16737314604367924035ULL, 18021948887568936529ULL, 7893885463305974459ULL,  1977929794618747548ULL,
        6250201961397667100ULL,  11925126412762956270ULL, 5165056386943547614ULL,  10990882096521965693ULL,
        17983417578528016968ULL, 14915504889723211514ULL, 2698447376605697935ULL,  14370797362442693611ULL,
        15209812445432587649ULL, 18416970585492424123ULL, 17236786884966582873ULL, 12679942321341001706ULL,
        10649221754329605147ULL, 796606085540239853ULL,   1097092296990111608ULL,  1010004163390063821ULL,
        16044111532995751514ULL, 9076448248833522610ULL,  16055202865008707406ULL, 15923650275292719487ULL,
        14753392138824895637ULL, 11768137409166133117ULL, 17847189205088415388ULL, 9528339366891327598ULL,
        10822339151117698437ULL, 4173617752816314475ULL,  1951176682440083720ULL,  350043618371975564ULL,
        6279033450232300761ULL,  4649113625128163643ULL,  11913521043897597620ULL, 12061401817180646180ULL,
        14186750462975706757ULL, 11681522686214482056ULL, 8953426802119881860ULL,  1114459694154737603ULL,
        9563654118467133058ULL,  12728857725003858083ULL, 14135948737851318091ULL, 993300718414725544ULL,
        3279149404559139154ULL,  18261386000688275586ULL, 8128026099147848892ULL,  15809257688743700150ULL,
        10371447670972038102ULL, 9621092366655109093ULL,  7805105664628776299ULL,  15090454082511389379ULL,
        8894266672865478605ULL,  11861768299421639066ULL, 8690151180902329346ULL,  4970571539408221479ULL,
        2980753792754414527ULL,  12840748570712984641ULL, 8367762494290367367ULL,  10190559077863681672ULL,
        10850792723431346508ULL, 15056783435554459624ULL, 16345133028092901410ULL, 15886937346137663744ULL,
        6511440981799778152ULL,  17256240191285365208ULL, 18368407383380038170ULL, 8597220621045519681ULL,
        12964918299820375974ULL, 4911279479771355217ULL,  8012826718893465540ULL,  15225276028480190042ULL,
        17401888081169155702ULL, 6415159490387472399ULL,  2905473388701238412ULL,  10038942217673087694ULL,
        14086019708032170891ULL, 1698693584675971091ULL,  2039117353260922647ULL,  9987073924327438872ULL,
        4883819998634256183ULL,  9838004292354792612ULL,  13910639725134981050ULL, 8880987197299471725ULL,
        17334038027874907213ULL, 15149889864844777233ULL, 11487879134415088007ULL, 12901519423180433289ULL,
        6210057823305376312ULL,  10403835792609625952ULL, 8223321062280179573ULL,  7230423641089293942ULL,
        17472141793411233329ULL, 9396460982288202213ULL,  16479276093651841607ULL, 15730442782881190417ULL,
        15738456061953364663ULL, 10609636007829318545ULL, 14649163532370329527ULL, 8572131600688160055ULL,
        1717003329999973306ULL,  16643712755107262634ULL, 15993993107053233230ULL, 8727145316644270317ULL,
        12601621238896497195ULL, 659124154276496392ULL,   3123715591367173154ULL,  11860511787556324970ULL,
        14941825735292281231ULL, 12331272910112564213ULL, 4417874246984479970ULL,  2837725991495206131ULL,
        938644392914785807ULL};
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(AssetsManager::packageUrlHash(text.substr(0, length)), kKnown[length]);
    }
    // The URL from the field, 57 bytes long.
    EXPECT_EQ(AssetsManager::hashedKey("", "https://cdn.example.com/game/updates/v12/package-full.zip"),
              "8022162007268610423");
}

TEST_F(PackageUpdaterTest, TwoPackageUrlsKeepTheirOwnVersions) {
    server.serveBytes("/one.zip", makeZip(storage, {{"one.txt", "1"}}));
    AssetsManager* one = makeManager("/one.zip");
    // Nothing is served for this URL and it is never updated; it is there only to show that the
    // first updater's success does not leak into its record.
    AssetsManager* two = makeManager("/two.zip");
    EXPECT_EQ(runUpdate(one), Results{"s"});
    EXPECT_EQ(one->getVersion(), "2.0");
    EXPECT_EQ(two->getVersion(), "");

    // A second updater for the first URL (a later run) finds the same record.
    AssetsManager* again = makeManager("/one.zip");
    EXPECT_EQ(again->getVersion(), "2.0");
    EXPECT_EQ(runUpdate(again), Results{"e2"});
}

}  // namespace package_test
}  // namespace bolt
