/*
 * Drives a complete updater against a local HTTP server and temporary folders, and judges it by
 * four things: the events it sends, its state, the requests the server saw and the files left in
 * storage. A test first sets up what the application ships and what the server publishes, then
 * creates the updater, starts a check or an update and runs frames until an event or the end
 * arrives. The shipped manifest and the storage path must be settled before the updater is
 * created, because creation already chooses the local manifest. Events and the request log pile up
 * across rounds, so a test that counts exactly has to clear them or allow for the earlier ones.
 */
#include <unistd.h>

#include <filesystem>

#include "bolt/foundation/Log.h"
#include "tests/network/update/UpdateTestSupport.h"

namespace update_test {

using AssetsManagerExTest = UpdaterFixture;

// The cached manifest is valid and has a version of its own, yet it does not stand in for the
// shipped one. Three calls give only two events: checkUpdate and update each answer
// NoLocalManifest, while downloadFailedAssets adds no milestone.
TEST_F(AssetsManagerExTest, WithoutShippedManifestNothingRunsAndACachedOneIsNotUsed) {
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage));
    writeFile(storage + "project.manifest", manifestJson(site, "5", {}));
    makeManager();

    EXPECT_FALSE(manager->getLocalManifest()->isLoaded());
    manager->checkUpdate();
    manager->update();
    manager->downloadFailedAssets();
    // There is no end event to wait for here, so a few frames are run to let queued work show
    // itself before the events and the request log are checked.
    for (int i = 0; i < 5; ++i) pumpOnce();

    EXPECT_EQ(milestones(), (std::vector<Code>{Code::NoLocalManifest, Code::NoLocalManifest}));
    EXPECT_EQ(state(), static_cast<int>(State::Initial));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AssetsManagerExTest, ShippedManifestFolderAndSearchPathsGoInFront) {
    ship("1", {}, {"src", "res/"});
    // Set before the updater is created, so that "/earlier/" shows where the new entries go. The
    // manifest's paths come first in their own order, then the folder that ships them, then what
    // was there before. "src" gains its slash and "res/" does not get a second one.
    bolt::FileUtils::getInstance()->setSearchPaths({"/earlier/"});
    makeManager();

    EXPECT_TRUE(manager->getLocalManifest()->isLoaded());
    EXPECT_EQ(manager->getStoragePath(), storage);
    EXPECT_EQ(frontSearchPaths(4),
              (std::vector<std::string>{bundle + "src/", bundle + "res/", bundle, "/earlier/"}));
}

// The small version file is enough to answer a check. With "1" shipped, a remote "1" is up to date
// and a remote "2" needs an update, and in both cases neither the full manifest nor an asset may
// be requested.
TEST_F(AssetsManagerExTest, CheckUpdateStopsAtTheVersionFile) {
    struct Case {
        std::string remoteVersion;
        Code expected;
        State state;
    };
    for (const Case& c : {Case{"1", Code::AlreadyUpToDate, State::UpToDate},
                          Case{"2", Code::NewVersionFound, State::NeedsUpdate}}) {
        SCOPED_TRACE(c.remoteVersion);
        // Both cases run in one fixture and the counts below are exact, so the events and requests
        // of the first case must not reach the second.
        events.clear();
        server.clearRequests();
        ship("1", {});
        publish(c.remoteVersion, {{"a", "a.txt", "A"}});
        makeManager();
        manager->checkUpdate();
        ASSERT_TRUE(pumpUntil([&] { return received(c.expected); }));
        EXPECT_EQ(state(), static_cast<int>(c.state));
        EXPECT_EQ(server.requestCount("/project.manifest"), 0);
        EXPECT_EQ(assetRequests(), 0);
        // Asked again, the answer is repeated without another download.
        manager->checkUpdate();
        // No frame is run between the second checkUpdate and this line, so the repeated answer has
        // to be delivered inside the call itself.
        EXPECT_EQ(count(c.expected), 2);
        EXPECT_EQ(server.requestCount("/version.manifest"), 1);
    }
}

// Scripts can destroy the file utilities (a restart does too) while an updater lives: the updater,
// its manifests and its downloads go on with the file utilities of the moment.
TEST_F(AssetsManagerExTest, AnUpdaterOutlivesTheFileUtilsItWasMadeUnder) {
    ship("1", {});
    publish("2", {{"a", "a.txt", "A"}});
    makeManager();
    // Destroyed after the updater has read its local manifest and before the update starts.
    // Everything after that, from the download to the replaced manifest, has to work without the
    // instance that was current at creation.
    bolt::FileUtils::destroyInstance();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(received(Code::AssetUpdated));
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(readFile(storage + "a.txt"), "A");
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2");
}

// One update that covers each way an asset can differ. "keep" is the same in both versions, "mod"
// changes, "add" is new, "pack" is a new archive and "gone" is missing from the new manifest. That
// makes three downloads, one deletion and one asset left alone. The step from "1.9" to "1.10" also
// needs versions compared by number, since as text "1.10" sorts first.
TEST_F(AssetsManagerExTest, FullUpdateDownloadsExtractsDeletesAndAppliesTheManifest) {
    const Asset keep{"keep", "keep.txt", "kept"};
    ship("1.9", {keep, {"mod", "scripts/mod.lua", "return 'old'"}, {"gone", "gone.txt", "gone"}});
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage));
    // The update deletes from the storage folder, so a copy has to be there beforehand; otherwise
    // the check that it is gone would pass without any deletion.
    writeFile(storage + "gone.txt", "left by an earlier update");

    // Entry names are relative to the storage folder, not to a folder named after the archive:
    // "pack/one.lua" is expected at storage + "pack/one.lua".
    const std::string zip =
        makeZip({{"pack/one.lua", "return 1"}, {"pack/sub/two.lua", "return 2"}}, tmp.file("scratch.zip"));
    publish("1.10",
            {keep,
             {"mod", "scripts/mod.lua", "return 'new'"},
             {"add", "scripts/deep/add.lua", "return 42"},
             {"pack", "pack.zip", zip, true}},
            {"scripts"});
    bolt::FileUtils::getInstance()->setSearchPaths({"/earlier/"});
    makeManager();

    manager->checkUpdate();
    ASSERT_TRUE(pumpUntil([&] { return received(Code::NewVersionFound); }));
    EXPECT_EQ(state(), static_cast<int>(State::NeedsUpdate));
    EXPECT_EQ(server.requestCount("/project.manifest"), 0);

    manager->update();
    ASSERT_TRUE(waitForEnd());
    // The first NewVersionFound belongs to the check and the second to update(), which announces
    // the version again once it goes on. The three AssetUpdated events are for "mod", "add" and
    // "pack"; their order is not tested, because downloads may finish in any order.
    EXPECT_EQ(milestones(),
              (std::vector<Code>{Code::NewVersionFound, Code::NewVersionFound, Code::AssetUpdated,
                                 Code::AssetUpdated, Code::AssetUpdated, Code::UpdateFinished}));
    // Progress events also carry ids that begin with '@', such as "@manifest" for the manifest's
    // own download. They are skipped so that only progress of a real asset counts, and the test
    // for an empty id comes first because the next one reads its first character.
    bool started = false, assetPercent = false;
    for (const auto& e : events) {
        started |=
            e.code == Code::UpdateProgress && e.message == "Start to update 3 files from remote package.";
        assetPercent |=
            e.code == Code::UpdateProgress && !e.assetId.empty() && e.assetId[0] != '@' && e.percent > 0;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(assetPercent);
    EXPECT_FLOAT_EQ(events.back().percentByFile, 100.0f);

    EXPECT_EQ(readFile(storage + "scripts/mod.lua"), "return 'new'");
    EXPECT_EQ(readFile(storage + "scripts/deep/add.lua"), "return 42");
    EXPECT_EQ(readFile(storage + "pack/one.lua"), "return 1");
    EXPECT_EQ(readFile(storage + "pack/sub/two.lua"), "return 2");
    // The archive is only a means of transport and goes once its entries are in place. "keep.txt"
    // is missing for another reason: an unchanged asset is neither requested nor copied, so the
    // shipped file goes on serving it.
    EXPECT_FALSE(exists(storage + "pack.zip"));
    EXPECT_FALSE(exists(storage + "gone.txt"));
    EXPECT_FALSE(exists(storage + "keep.txt"));
    EXPECT_EQ(downloads("/pkg/keep.txt"), 0);
    EXPECT_FALSE(exists(storage + "project.manifest.temp"));
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "1.10");

    EXPECT_EQ(state(), static_cast<int>(State::UpToDate));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.10");
    // The downloaded manifest has become the local one, so nothing remote is left to compare with.
    EXPECT_EQ(manager->getRemoteManifest(), nullptr);
    // In front of the shipped manifest's folder, which went first at creation.
    EXPECT_EQ(frontSearchPaths(4),
              (std::vector<std::string>{storage + "scripts/", storage, bundle, "/earlier/"}));

    // The next start takes the cached "1.10" over the shipped "1.9" and is up to date.
    events.clear();
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.10");
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones(), (std::vector<Code>{Code::AlreadyUpToDate}));
}

// Picks the local manifest for pairs of shipped and cached versions. Text order would get "1.9"
// against "1.10" and "2" against "10" wrong. On a tie the cached manifest wins, which matters
// because the downloaded files beside it are kept along with it.
TEST_F(AssetsManagerExTest, LocalManifestIsTheNewerOfShippedAndCachedByNumber) {
    struct Case {
        std::string shipped, cached;
        bool cachedKept;
    };
    const Case cases[] = {{"1.9", "1.10", true},
                          {"1.10", "1.9", false},
                          {"2", "2", true},
                          {"2", "10", true},
                          {"10", "2", false}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shipped + " vs cached " + c.cached);
        // Each case gets its own folder, "storage0" to "storage4", so that what one case discards
        // or keeps cannot decide the next.
        storage = tmp.path() + "/storage" + std::to_string(index++) + "/";
        ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage));
        writeFile(storage + "project.manifest", manifestJson(site, c.cached, {}));
        writeFile(storage + "downloaded.lua", "return 1");
        ship(c.shipped, {});
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), c.cachedKept ? c.cached : c.shipped);
        // A newer application discards everything downloaded for the old one.
        EXPECT_EQ(exists(storage + "downloaded.lua"), c.cachedKept);
        // Only the contents are discarded. The folder itself has to be there in either case, since
        // later downloads go into it.
        EXPECT_TRUE(exists(storage));
    }
}

TEST_F(AssetsManagerExTest, FailedAssetIsRetriedByDownloadFailedAssets) {
    ship("1", {});
    const std::vector<Asset> assets{{"a", "a.txt", "A"}, {"b", "b.txt", "B"}, {"c", "sub/c.txt", "C"}};
    // The manifest names all three assets but only "a" and "b" are served, so "c" fails because
    // the server has nothing at its address.
    publishManifest("2", assets);
    serveAsset(assets[0]);
    serveAsset(assets[1]);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(count(Code::AssetUpdated), 2);
    ASSERT_EQ(count(Code::AssetUpdateFailed), 1);
    EXPECT_EQ(first(Code::AssetUpdateFailed)->assetId, "c");
    EXPECT_EQ(milestones().back(), Code::UpdateFailed);
    EXPECT_EQ(state(), static_cast<int>(State::FailedToUpdate));
    // No manifest is put in place while an asset is missing. A cached "2" here would make the next
    // start believe that it has "sub/c.txt".
    EXPECT_FALSE(exists(storage + "project.manifest"));
    {
        // The temporary manifest doubles as the progress record. It is read back from disk, not
        // from the updater, because a later updater has nothing else to go by. The object is
        // reference counted, hence release() and not delete.
        Manifest* record = new Manifest(storage + "project.manifest.temp");
        const auto& map = record->getAssetMap();
        EXPECT_EQ(map.at("a").downloadState, Manifest::Downloaded);
        EXPECT_EQ(map.at("b").downloadState, Manifest::Downloaded);
        EXPECT_NE(map.at("c").downloadState, Manifest::Downloaded);
        record->release();
    }
    // While it failed, the check answers that a new version is there.
    manager->checkUpdate();
    EXPECT_EQ(events.back().code, Code::NewVersionFound);

    serveAsset(assets[2]);
    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    // The retry goes straight to the missing asset: one AssetUpdated for "c" and the end, with no
    // new version announced again.
    EXPECT_EQ(milestones(), (std::vector<Code>{Code::AssetUpdated, Code::UpdateFinished}));
    EXPECT_EQ(readFile(storage + "sub/c.txt"), "C");
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "2");
    // The request log was not cleared between the attempts, so a count of one proves that the
    // retry did not fetch "a.txt" a second time.
    EXPECT_EQ(downloads("/pkg/a.txt"), 1);
}

// Like a restart after a failed update: the first updater is destroyed before the second is made,
// so the second can learn about "a" and "b" only from the record on disk. It has one file left to
// fetch, and the counts of one at the end cover both updaters.
TEST_F(AssetsManagerExTest, NewUpdaterResumesAnUnfinishedUpdate) {
    ship("1", {});
    const std::vector<Asset> assets{{"a", "a.txt", "A"}, {"b", "b.txt", "B"}, {"c", "c.txt", "C"}};
    publishManifest("2", assets);
    serveAsset(assets[0]);
    serveAsset(assets[1]);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(milestones().back(), Code::UpdateFailed);

    destroyManager();
    serveAsset(assets[2]);
    events.clear();
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    bool resumed = false;
    for (const auto& e : events)
        resumed |= e.message == "Resuming from previous unfinished update, 1 files remains to be finished.";
    EXPECT_TRUE(resumed);
    EXPECT_EQ(downloads("/pkg/a.txt"), 1);
    EXPECT_EQ(downloads("/pkg/b.txt"), 1);
    for (const auto& asset : assets) EXPECT_EQ(readFile(storage + asset.path), asset.content);
}

// A cached update whose archive "pack.zip" gave pack/one.lua; the next update brings a bad archive.
TEST_F(AssetsManagerExTest, BadArchiveFailsTheUpdateAndLeavesThePreviousOneInPlace) {
    const std::string good = makeZip({{"pack/one.lua", "return 'new'"}}, tmp.file("good.zip"));
    const std::string big = makeZip({{"pack/one.lua", noise(20000, 3)}}, tmp.file("big.zip"));
    std::string corrupt = big;
    // Changes 60 bytes, 200 to 259, and keeps the length. Exclusive or with a value other than
    // zero alters each of them, so none stays as it was by chance. The window needs an archive of
    // at least 260 bytes, which is why its entry is 20000 bytes of noise and not a short script.
    for (size_t i = 200; i < 260; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    struct Case {
        const char* name;
        std::string bytes;
    };
    int index = 0;
    // The first two archives are damaged in their bytes; the other three are well formed but have
    // entry names that must not be accepted. "escaping" starts with an acceptable entry, so the
    // refusal of its second one must also keep the first from replacing the installed
    // "pack/one.lua".
    for (const Case& c :
         {Case{"corrupt", corrupt}, Case{"truncated", big.substr(0, big.size() / 2)},
          Case{"escaping", makeZip({{"pack/one.lua", "x"}, {"../evil.lua", "x"}}, tmp.file("e.zip"))},
          Case{"absolute", makeZip({{tmp.file("abs.lua"), "x"}}, tmp.file("a.zip"))},
          Case{"backslash", makeZip({{"pack\\one.lua", "x"}}, tmp.file("b.zip"))}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        storage = tmp.path() + "/storage" + std::to_string(index++) + "/";
        const std::vector<Asset> previous{{"pack", "pack.zip", "", true, "rev1"},
                                          {"plain", "plain.txt", "old"}};
        ship("1", previous);
        ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage + "pack/"));
        // The cached version equals the shipped "1", and a tie keeps the cached manifest and its
        // files. With an older number here, creating the updater would empty the folder and
        // "pack/one.lua" would be gone before the update began.
        writeFile(storage + "project.manifest", manifestJson(site, "1", previous));
        writeFile(storage + "pack/one.lua", "return 'old'");

        // "rev2" is a version text, not a digest: the damage is found by the extraction.
        const std::vector<Asset> next{{"pack", "pack.zip", c.bytes, true, "rev2"},
                                      {"plain", "plain.txt", "old"}};
        publish("2", next);
        makeManager();
        manager->update();
        ASSERT_TRUE(waitForEnd());

        ASSERT_NE(first(Code::DecompressFailed), nullptr);
        EXPECT_EQ(first(Code::DecompressFailed)->message,
                  "Unable to decompress file " + storage + "pack.zip");
        EXPECT_EQ(milestones().back(), Code::UpdateFailed);
        EXPECT_EQ(state(), static_cast<int>(State::FailedToUpdate));
        // The failure has to leave three things in agreement: the old script, the manifest on disk
        // and the local manifest in memory, all still at version "1". Neither the refused archive
        // nor the unpacking folder may stay behind.
        EXPECT_EQ(readFile(storage + "pack/one.lua"), "return 'old'");
        EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "1");
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
        EXPECT_FALSE(exists(storage + "pack.zip"));
        EXPECT_FALSE(exists(tmp.path() + "/evil.lua"));
        EXPECT_FALSE(exists(tmp.file("abs.lua")));
        EXPECT_FALSE(exists(storage + "project.manifest.unpack"));

        // A good archive on the server: the retry applies the update.
        serveAsset({"pack", "pack.zip", good, true, "rev2"});
        events.clear();
        manager->downloadFailedAssets();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(milestones().back(), Code::UpdateFinished);
        EXPECT_EQ(readFile(storage + "pack/one.lua"), "return 'new'");
        EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "2");
    }
}

// Each row spoils one thing: an asset path, a search path or the package URL. One bad value is
// enough to refuse the whole manifest, before a single asset is requested.
TEST_F(AssetsManagerExTest, RemoteManifestWithUnsafePathsOrUrlsIsRefused) {
    struct Case {
        const char* name;
        std::vector<Asset> assets;
        std::vector<std::string> searchPaths;
        std::string packageUrl;
    };
    const Case cases[] = {
        {"parent path", {{"x", "../x.txt", "x"}}, {}, ""},
        {"absolute path", {{"x", tmp.file("abs.txt"), "x"}}, {}, ""},
        {"backslash", {{"x", "a\\b.txt", "x"}}, {}, ""},
        {"search path", {{"x", "x.txt", "x"}}, {".."}, ""},
        {"package URL", {{"x", "x.txt", "x"}}, {}, "file:///tmp/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        server.clearRequests();
        ship("1", {});
        // The version file is a good one and announces "2", so the updater goes on to the full
        // manifest and the refusal comes from there.
        server.serveBytes("/version.manifest", versionJson(site, "2"));
        server.serveBytes("/project.manifest",
                          manifestJson(site, "2", c.assets, c.searchPaths, true, c.packageUrl));
        makeManager();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(milestones().back(), Code::ManifestParseFailed);
        // The state is Initial and not FailedToUpdate: with the manifest refused there are no
        // failed assets to retry, and a later update() has to start from the beginning.
        EXPECT_EQ(state(), static_cast<int>(State::Initial));
        EXPECT_EQ(assetRequests(), 0);
        EXPECT_FALSE(exists(tmp.path() + "/x.txt"));
        EXPECT_FALSE(exists(tmp.file("abs.txt")));
        EXPECT_FALSE(exists(storage + "project.manifest.temp"));
        EXPECT_FALSE(exists(storage + "project.manifest"));
    }
}

TEST_F(AssetsManagerExTest, DeeplyNestedRemoteFilesAreRefusedAndDoNotBreakLaterStarts) {
    ship("1", {});
    // A million open brackets and no closing one. A parser that calls itself once for each level
    // would run out of stack on this long before it could report an error.
    const std::string deep(1000000, '[');
    server.serveBytes("/version.manifest", deep);
    server.serveBytes("/project.manifest", deep);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::ManifestParseFailed);
    EXPECT_EQ(assetRequests(), 0);

    // Such a text left as "project.manifest.temp" is no record for the next start, which goes on
    // without it and without the network.
    writeFile(storage + "project.manifest.temp", deep);
    // With the server gone, whatever the new updater shows comes from the disk. The unusable
    // record is removed at creation, and the shipped "1" is the local version.
    server.stop();
    events.clear();
    makeManager();
    EXPECT_FALSE(exists(storage + "project.manifest.temp"));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
}

TEST_F(AssetsManagerExTest, AssetWhoseDigestDoesNotMatchIsRefused) {
    ship("1", {});
    const Asset real{"s", "s.lua", "return 'genuine'"};
    publishManifest("2", {real});
    // Same id and path as in the manifest but other content, so the download itself succeeds and
    // only the digest tells the two apart.
    serveAsset({"s", "s.lua", "return 'tampered'"});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());

    ASSERT_NE(first(Code::AssetUpdateFailed), nullptr);
    EXPECT_EQ(first(Code::AssetUpdateFailed)->assetId, "s");
    EXPECT_EQ(milestones().back(), Code::UpdateFailed);
    EXPECT_FALSE(exists(storage + "s.lua"));
    EXPECT_FALSE(exists(storage + "project.manifest"));

    // The retry has to fetch the file anew. Had the refused bytes been kept as finished or as a
    // partial file, the content could not match "real" at the end.
    serveAsset(real);
    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(readFile(storage + "s.lua"), real.content);
}

// Nothing has been published, so the manifest request fails and that is the only milestone. The
// event names "@manifest" in place of an asset id. Back in Initial, the same updater can start
// again without being created anew.
TEST_F(AssetsManagerExTest, FailedManifestDownloadReturnsToInitial) {
    ship("1", {}, {}, false);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(milestones(), (std::vector<Code>{Code::ManifestDownloadFailed}));
    EXPECT_EQ(events.back().assetId, "@manifest");
    EXPECT_FALSE(events.back().message.empty());
    EXPECT_EQ(state(), static_cast<int>(State::Initial));

    // The same updater tries again once the server has the manifest.
    publish("2", {{"a", "a.txt", "A"}});
    events.clear();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(readFile(storage + "a.txt"), "A");
}

// Only the version number differs. update() called without a check before it announces the new
// version twice and then finishes with no asset request. The manifest on disk is still replaced,
// or each later start would find "2" new again.
TEST_F(AssetsManagerExTest, OtherVersionWithTheSameAssetsFinishesWithoutDownloads) {
    const std::vector<Asset> assets{{"a", "a.txt", "A"}};
    ship("1", assets);
    publish("2", assets);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones(),
              (std::vector<Code>{Code::NewVersionFound, Code::NewVersionFound, Code::UpdateFinished}));
    EXPECT_EQ(assetRequests(), 0);
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "2");
}

// After a check the updater knows of a newer version but has downloaded none of its assets.
// downloadFailedAssets then has an empty list of failures, which must not be read as "all assets
// are done": that would install manifest "2" without "a.txt".
TEST_F(AssetsManagerExTest, NoRemoteManifestIsAppliedBeforeItsAssetsAreDownloaded) {
    ship("1", {}, {}, false);
    publish("2", {{"a", "a.txt", "A"}});
    makeManager();
    manager->checkUpdate();
    ASSERT_TRUE(pumpUntil([&] { return received(Code::NewVersionFound); }));
    ASSERT_EQ(state(), static_cast<int>(State::NeedsUpdate));

    // Nothing has failed yet, so there is nothing to retry and nothing to apply.
    manager->downloadFailedAssets();
    for (int i = 0; i < 5; ++i) pumpOnce();
    EXPECT_EQ(state(), static_cast<int>(State::NeedsUpdate));
    EXPECT_FALSE(received(Code::UpdateFinished));
    EXPECT_FALSE(exists(storage + "project.manifest"));

    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(readFile(storage + "a.txt"), "A");
}

TEST_F(AssetsManagerExTest, ListenerMayStartTheUpdateFromInsideTheCheck) {
    ship("1", {});
    publish("2", {{"a", "a.txt", "A"}});
    makeManager();
    // update() is called from inside the delivery of an event. The running update announces the
    // version once more, so the listener calls update() again while one is under way. The counts
    // of one below show that no call starts a second manifest or asset download.
    onEvent = [this](EventAssetsManagerEx* event) {
        if (event->getEventCode() == static_cast<int>(Code::NewVersionFound)) manager->update();
    };
    manager->checkUpdate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(server.requestCount("/project.manifest"), 1);
    EXPECT_EQ(downloads("/pkg/a.txt"), 1);
}

// With "b" dropped from the new manifest and "a" unchanged, there is work to do but nothing to
// download. The update still has to announce itself, with 0 files, delete "b.txt" and reach its
// end without waiting for a transfer that never comes.
TEST_F(AssetsManagerExTest, UpdateThatOnlyDeletesRemovesTheFilesAndFinishes) {
    const std::vector<Asset> previous{{"a", "a.txt", "A"}, {"b", "b.txt", "B"}};
    ship("1", previous);
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage));
    writeFile(storage + "b.txt", "B");
    publish("2", {previous[0]});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    bool startedWithNone = false;
    for (const auto& e : events)
        startedWithNone |= e.message == "Start to update 0 files from remote package.";
    EXPECT_TRUE(startedWithNone);
    EXPECT_FALSE(exists(storage + "b.txt"));
    EXPECT_EQ(assetRequests(), 0);
}

TEST_F(AssetsManagerExTest, ManifestThatCannotBeReplacedIsReportedAsFailure) {
    ship("1", {});
    publish("2", {{"a", "a.txt", "A"}});
    // A folder where "project.manifest" should go: the rename over it fails.
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage + "project.manifest/inside/"));
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    // The success event must not come at all, not even before the failure: a listener could
    // already have restarted the game on it. The local manifest in memory stays at "1" as well, in
    // step with the disk.
    EXPECT_FALSE(received(Code::UpdateFinished));
    EXPECT_EQ(milestones().back(), Code::UpdateFailed);
    EXPECT_FALSE(events.back().message.empty());
    EXPECT_EQ(state(), static_cast<int>(State::FailedToUpdate));
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
    // Found before anything moved: none of the update is in place.
    EXPECT_FALSE(exists(storage + "a.txt"));
}

TEST_F(AssetsManagerExTest, RetryAfterADroppedConnectionResumesThePartialFile) {
    ship("1", {});
    const Asset big{"big", "big.bin", noise(300000, 5)};
    publishManifest("2", {big});
    // Twice: the downloader first probes the server for ranges, then transfers.
    server.dropAfter("/pkg/big.bin", big.content, 100000, 2);
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(milestones().back(), Code::UpdateFailed);
    EXPECT_EQ(first(Code::AssetUpdateFailed)->assetId, "big");

    events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes of noise.
    EXPECT_TRUE(readFile(storage + "big.bin") == big.content);
    bool resumed = false;
    // The first 100000 bytes are numbers 0 to 99999, so the retry has to ask from 100000 on. A
    // whole new download would give the same file, and only this header tells the two apart.
    for (const auto& request : server.requests())
        resumed |= request.path == "/pkg/big.bin" && request.header("Range") == "bytes=100000-";
    EXPECT_TRUE(resumed);
}

// Installs version "1.1" through a real update: two scripts and an archive unpacked at the root.
static std::vector<Asset> installedAssets(const std::string& pack) {
    // The last field takes the place of a digest. A version text there cannot be checked against
    // the content; it only marks the asset as changed when it differs from the installed one, as
    // "1.2" does from "1.1".
    return {{"mod", "mod.lua", "return '1.1 mod'", false, "1.1"},
            {"other", "other.lua", "return '1.1 other'", false, "1.1"},
            {"pack", "pack.zip", pack, true, "1.1"}};
}

// An update is applied as a whole or not at all. In each case "other.lua" arrives intact, and in
// two cases so does "mod.lua", yet none of them may replace its "1.1" file once one asset has
// failed.
TEST_F(AssetsManagerExTest, FailedUpdateLeavesEveryFileOfTheInstalledVersion) {
    const std::string pack11 =
        makeZip({{"a.lua", "return 'a 1.1'"}, {"b.lua", "return 'b 1.1'"}}, tmp.file("p.zip"));
    const std::string big = makeZip({{"a.lua", noise(20000, 5)}, {"b.lua", "b"}}, tmp.file("big.zip"));
    std::string corrupt = big;
    for (size_t i = 200; i < 260; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    // Nothing in this archive is damaged, but "a.lua" occurs twice with different contents, so
    // which one to install would depend on the order of unpacking. It is refused as a whole.
    const std::string twice =
        makeZip({{"a.lua", "return 'a 1.2'"}, {"b.lua", "return 'b 1.2'"}, {"a.lua", "return 'a again'"}},
                tmp.file("t.zip"));

    // Version "1.2" changes all three assets; each case breaks it in another way.
    struct Case {
        const char* name;
        Asset mod;           // as the manifest names it
        std::string served;  // what the server sends for it
        bool cut;            // the connection drops after a few bytes, every time
        std::string pack;
        Code expected;  // the event that tells what went wrong
    };
    const Asset realMod{"mod", "mod.lua", "return '1.2 mod'"};  // "md5" a real digest
    const Asset opaqueMod{"mod", "mod.lua", "return '1.2 mod'", false, "1.2"};
    const std::string pack12 =
        makeZip({{"a.lua", "return 'a 1.2'"}, {"b.lua", "return 'b 1.2'"}}, tmp.file("q.zip"));
    const Case cases[] = {
        {"digest mismatch", realMod, "return 'tampered'", false, pack12, Code::AssetUpdateFailed},
        {"cut download", opaqueMod, opaqueMod.content, true, pack12, Code::AssetUpdateFailed},
        {"refused archive", opaqueMod, opaqueMod.content, false, corrupt, Code::DecompressFailed},
        {"archive naming a file twice", opaqueMod, opaqueMod.content, false, twice, Code::DecompressFailed},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage = tmp.path() + "/installed" + std::to_string(index++) + "/";
        ship("1.0", {});
        publish("1.1", installedAssets(pack11));
        events.clear();
        makeManager();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(milestones().back(), Code::UpdateFinished);

        const std::vector<Asset> next{c.mod,
                                      {"other", "other.lua", "return '1.2 other'", false, "1.2"},
                                      {"pack", "pack.zip", c.pack, true, "1.2"}};
        publish("1.2", next);
        // Replaces what publish() set up for "mod.lua" alone. A cut connection sends 4 bytes and
        // does so for up to 1000 requests, so the downloader's own repeats cannot get the file
        // through.
        if (c.cut)
            server.dropAfter("/pkg/mod.lua", c.served, 4, 1000);
        else
            server.serveBytes("/pkg/mod.lua", c.served);
        // The same checks run twice. The first pass looks right after the failure; the second only
        // creates an updater on the same folder, which must neither finish the failed update nor
        // discard the installed files.
        for (int start = 0; start < 2; ++start) {
            // The failed attempt, then what the next start finds before it asks the server.
            events.clear();
            makeManager();
            if (start == 0) {
                manager->update();
                ASSERT_TRUE(waitForEnd(20.0));
                EXPECT_EQ(milestones().back(), Code::UpdateFailed);
                EXPECT_TRUE(received(c.expected));
            }
            EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.1");
            EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "1.1");
            EXPECT_EQ(readFile(storage + "mod.lua"), "return '1.1 mod'");
            EXPECT_EQ(readFile(storage + "other.lua"), "return '1.1 other'");
            EXPECT_EQ(readFile(storage + "a.lua"), "return 'a 1.1'");
            EXPECT_EQ(readFile(storage + "b.lua"), "return 'b 1.1'");
        }
    }
}

// The process dies while the batch runs, after a file's success came with its last byte but before
// the file had its own name. A new updater on what was left on disk must not take the file for done.
TEST_F(AssetsManagerExTest, FileAnnouncedAtItsLastByteIsNotRecordedBeforeItIsInPlace) {
    ship("1.0", {});
    const Asset first11{"first", "first.lua", "return '1.1'", false, "1.1"};
    publish("1.1", {first11});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(milestones().back(), Code::UpdateFinished);

    // "1.2": the first file arrives at once, the second after a while (long enough for the states to
    // be saved when it succeeds) and the third only once the test lets it go, which keeps the
    // batch's group open however slowly the machine runs.
    const Asset first12{"first", "first.lua", "return '1.2'", false, "1.2"};
    const Asset second{"second", "second.lua", "return 'second'", false, "1.2"};
    const Asset third{"third", "third.lua", "return 'third'", false, "1.2"};
    publishManifest("1.2", {first12, second, third});
    serveAsset(first12);
    bolt::testnet::LoopbackHttpServer::Response late;
    late.body = second.content;
    server.delayed("/pkg/second.lua", 1000, late);
    bolt::testnet::LoopbackHttpServer::Response last;
    last.body = third.content;
    server.held("/pkg/third.lua", last);

    events.clear();
    makeManager();
    manager->update();
    const auto secondArrived = [this] {
        for (const auto& e : events)
            if (e.code == Code::AssetUpdated && e.assetId == "second") return true;
        return false;
    };
    // The event for "second" fixes the moment of the copy: "first" has arrived as well, while
    // "third" is still held back by the server, so the batch cannot have ended. The next line
    // makes sure of that.
    ASSERT_TRUE(pumpUntil(secondArrived, 20.0));
    ASSERT_FALSE(received(Code::UpdateFinished));
    // What a kill -9 now would leave.
    const std::string left = tmp.path() + "/left/";
    // Taken while the updater is still alive, since its destruction or the end of the batch could
    // tidy up or move files that a killed process would leave as they are.
    std::filesystem::copy(storage, left, std::filesystem::copy_options::recursive);
    // Let go only after the copy, so that "third" cannot be in it. The second updater asks for the
    // same address and needs the answer too.
    server.release("/pkg/third.lua");
    destroyManager();

    storage = left;
    events.clear();
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd(30.0));
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    // This is the check that matters most: "first.lua" existed as "1.1" before. Had the record
    // called it downloaded while its new content was not in place, the second updater would have
    // skipped it and finished "1.2" with the old script.
    EXPECT_EQ(readFile(storage + "first.lua"), "return '1.2'");
    EXPECT_EQ(readFile(storage + "second.lua"), "return 'second'");
    EXPECT_EQ(readFile(storage + "third.lua"), "return 'third'");
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "1.2");
}

// The updater keeps its own files in the storage folder, next to the assets. The content sent here
// is a manifest of version "9.9": if it landed under a reserved name, the next start could take it
// for the cached manifest, which is why the version is read again from a new updater.
// "Project.Manifest" is in the list because some file systems do not tell upper and lower case
// apart.
TEST_F(AssetsManagerExTest, UpdaterFilesCannotBeNamedByAnUpdate) {
    // As assets of the manifest: refused before anything is downloaded.
    for (const char* path :
         {"project.manifest", "Project.Manifest", "project.manifest.temp", "version.manifest",
          "project.manifest.download/x.lua", "project.manifest.commit"}) {
        SCOPED_TRACE(path);
        events.clear();
        server.clearRequests();
        storage = tmp.path() + "/reserved/";
        ship("1", {});
        publish("9.9", {{"x", path, "{\"version\": \"9.9\"}", false, "9.9"}});
        makeManager();
        manager->update();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(milestones().back(), Code::ManifestParseFailed);
        EXPECT_EQ(assetRequests(), 0);
        makeManager();
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
    }
    // As an entry of an archive unpacked at the root: the archive is refused.
    events.clear();
    storage = tmp.path() + "/reserved-archive/";
    ship("1", {});
    const std::string zip =
        makeZip({{"a.lua", "a"}, {"project.manifest", "{\"version\": \"9.9\"}"}}, tmp.file("r.zip"));
    publish("2", {{"pack", "pack.zip", zip, true, "2"}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(received(Code::DecompressFailed));
    EXPECT_EQ(milestones().back(), Code::UpdateFailed);
    EXPECT_FALSE(exists(storage + "project.manifest"));
    // "a.lua" comes before the reserved entry and is harmless by itself, but one bad entry refuses
    // the archive with all it holds.
    EXPECT_FALSE(exists(storage + "a.lua"));
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1");
}

// A process that died while an update was being put in place left its journal: the next updater
// finishes the moves before it reads the manifests, so the game never runs a half-applied update.
TEST_F(AssetsManagerExTest, UpdateInterruptedWhileBeingAppliedIsFinishedAtTheNextStart) {
    ship("1.0", {});
    publish("1.1", {{"a", "a.lua", "return 'a 1.1'"}, {"b", "b.lua", "return 'b 1.1'"}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(milestones().back(), Code::UpdateFinished);
    destroyManager();

    // "1.2" staged and decided, "a.lua" already moved, the rest not.
    const std::vector<Asset> next{{"a", "a.lua", "return 'a 1.2'"}, {"b", "b.lua", "return 'b 1.2'"}};
    // The state after the first of three moves: "a.lua" has its new content and its source in the
    // download folder is gone, while "b.lua" and the manifest still wait. A missing source
    // therefore has to count as a move already made, not as an error.
    writeFile(storage + "a.lua", "return 'a 1.2'");
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(storage + "project.manifest.download/"));
    writeFile(storage + "project.manifest.download/b.lua", "return 'b 1.2'");
    writeFile(storage + "project.manifest.temp", manifestJson(site, "1.2", next));
    // One header line, then one move a line as "M", source and target, separated by tabs and
    // relative to the storage folder. The manifest comes last, so it names "1.2" only after the
    // files of "1.2" are in place.
    writeFile(storage + "project.manifest.commit",
              "bolt-update-journal 1\nM\tproject.manifest.download/a.lua\ta.lua\n"
              "M\tproject.manifest.download/b.lua\tb.lua\nM\tproject.manifest.temp\tproject.manifest\n");

    // Without a server, and with no call to update(), the moves have to be finished during
    // creation and from the disk alone. The journal goes too, so that a later start does not
    // repeat it.
    server.stop();
    makeManager();
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.2");
    EXPECT_EQ(readFile(storage + "a.lua"), "return 'a 1.2'");
    EXPECT_EQ(readFile(storage + "b.lua"), "return 'b 1.2'");
    EXPECT_FALSE(exists(storage + "project.manifest.commit"));
    EXPECT_FALSE(exists(storage + "project.manifest.download"));
}

// A storage folder below a linked Documents folder (a common set-up) takes archives with folders:
// the link above is followed. A link inside the storage folder, where the update would put a file,
// is not: the update is refused before anything moves, and nothing is written where it points.
TEST_F(AssetsManagerExTest, StorageBehindALinkUpdatesAndALinkInsideItIsRefused) {
    const std::string real = tmp.path() + "/real/";
    const std::string outside = tmp.path() + "/outside/";
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(real));
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(outside));
    ASSERT_EQ(::symlink(real.c_str(), (tmp.path() + "/documents").c_str()), 0);
    // The updater sees only the path through the "documents" link, while the checks below read
    // through "real", which proves that the files arrived in the folder behind the link.
    storage = tmp.path() + "/documents/update/";
    const std::string zip =
        makeZip({{"lib/", ""}, {"lib/zipped.lua", "return 'zipped'"}, {"lib/sub/two.lua", "return 2"}},
                tmp.file("lib.zip"));
    ship("1.0", {});
    publish("1.1", {{"hot", "src/hot.lua", "return 'hot'"}, {"lib", "lib.zip", zip, true, "zip-1"}});
    makeManager();
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFinished);
    EXPECT_EQ(readFile(real + "update/src/hot.lua"), "return 'hot'");
    EXPECT_EQ(readFile(real + "update/lib/zipped.lua"), "return 'zipped'");
    EXPECT_EQ(readFile(real + "update/lib/sub/two.lua"), "return 2");

    // "lib" is now a link to a folder outside: the next version's files are not put through it.
    ASSERT_TRUE(bolt::FileUtils::getInstance()->removeDirectory(real + "update/lib/"));
    // The link takes the name of the folder just removed, without a trailing slash.
    // "lib/zipped.lua" would now be written to the outside folder if the updater simply opened the
    // path.
    ASSERT_EQ(::symlink(outside.c_str(), (real + "update/lib").c_str()), 0);
    const std::string zip2 = makeZip({{"lib/zipped.lua", "return 'zipped 2'"}}, tmp.file("lib2.zip"));
    publish("1.2", {{"hot", "src/hot.lua", "return 'hot 2'"}, {"lib", "lib.zip", zip2, true, "zip-2"}});
    events.clear();
    makeManager();
    bolt::LogCapture log;
    manager->update();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(milestones().back(), Code::UpdateFailed);
    // The message gives the path as the updater was told it, through "documents", and not the
    // resolved one. The event and the log line carry the same reason.
    const std::string why = "\"" + storage + "lib\" is a link, not a folder";
    EXPECT_EQ(events.back().message, "Unable to put the update in place: " + why);
    EXPECT_NE(log.text().find("warning: AssetsManagerEx: refused the update: " + why), std::string::npos)
        << log.text();
    EXPECT_FALSE(exists(outside + "zipped.lua"));
    // No link stands in the way of "src/hot.lua", but it stays at the old content because the
    // refusal covers the whole update. There is no journal either, so the next start has nothing
    // to carry on with.
    EXPECT_EQ(readFile(real + "update/src/hot.lua"), "return 'hot'");
    EXPECT_EQ(versionOfManifestFile(storage + "project.manifest"), "1.1");
    EXPECT_FALSE(exists(storage + "project.manifest.commit"));
}

}  // namespace update_test
