#pragma once

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/network/download/Downloader.h"

namespace bolt {

namespace extension {

// One update manifest: a JSON object naming the downloadable assets (a checksum text each), the URL
// prefix they come from, the remote manifest and version URLs, a version text, optional group
// versions and extra search paths. The parsed document is kept whole, so that keys this class does
// not read survive when download states are written into it and the file is saved again.
//
// Paths that come from a manifest ("path" of an asset, "searchPaths" entries) are untrusted. The
// manifest keeps them as written, so the document round-trips, but only paths for which
// isSafeRelativePath() holds are ever turned into local paths: getSearchPaths, applySearchPaths and
// collectUnfinishedUnits skip the others with a warning, and hasUnsafePaths() lets the updater
// refuse such a manifest outright.
//
// Main thread only. The file utilities are asked for at each use, not kept: scripts can destroy
// them, and a manifest outlives that.
class Manifest : public Ref {
public:
    enum AssetDownloadState { NotStarted = 0, Downloading = 1, Downloaded = 2 };

    struct AssetEntry {
        std::string md5;   // opaque text; compared between manifests (see looksLikeMd5)
        std::string path;  // relative to the package URL and to the manifest root
        bool compressed = false;
        int downloadState = NotStarted;
    };

    enum AssetChange { Added = 0, Deleted = 1, Modified = 2 };

    struct AssetChangeEntry {
        AssetEntry asset;
        AssetChange type = Added;
    };

    explicit Manifest(const std::string& manifestUrl = "");
    ~Manifest() override;

    // Reads a whole manifest; on an object document the manifest root becomes the file's folder
    // (left as it was when the path has no separator).
    void parseManifestFile(const std::string& manifestUrl);
    // Reads the version fields only.
    void parseVersionFile(const std::string& versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }

    const std::string& getVersion() const { return _version; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVer; }

    // The manifest root, then root + each safe "searchPaths" entry from the last to the first.
    std::vector<std::string> getSearchPaths() const;

    // Same "version", same groups in the same order with the same versions. Assets take no part.
    bool sameVersionAs(const Manifest* b) const;

    // Called on the older manifest with the newer one.
    std::unordered_map<std::string, AssetChangeEntry> diffAssets(const Manifest* b) const;

    // Adds a unit for every asset not yet downloaded (resuming those marked Downloading), unless its
    // key is already in the map. Assets with unsafe paths are skipped.
    void collectUnfinishedUnits(Downloader::DownloadUnits* units) const;

    // Puts root + "searchPaths" entries (first entry first), then the root, in front of FileUtils'
    // search paths. Every call adds them again.
    void applySearchPaths() const;

    const std::unordered_map<std::string, AssetEntry>& getAssetMap() const { return _assets; }

    // Records the state in the table and in the document's asset object; unknown keys do nothing.
    void setAssetState(const std::string& key, AssetDownloadState state);

    // Writes the document (four-space pretty JSON and a newline) to a scratch file beside `path`
    // and renames it over `path`. False, with the old file untouched, when anything failed.
    bool saveDocument(const std::string& path);

    // True for a non-empty relative path that stays under its root: no leading '/', no '\\', no
    // control byte and no ".." segment. (An empty "searchPaths" entry, which names the root itself,
    // is accepted there.)
    static bool isSafeRelativePath(const std::string& path);
    // True when any asset path or "searchPaths" entry fails isSafeRelativePath.
    bool hasUnsafePaths() const;

    // True for exactly 32 hexadecimal digits (either case): then "md5" is a real digest to check.
    static bool looksLikeMd5(const std::string& text);
    // Lower-case hexadecimal MD5 of the file's bytes; "" when it cannot be read.
    static std::string md5OfFile(const std::string& path);

    // Compares version texts segment by segment (split at '.'): segments of digits compare as
    // numbers ("10" > "9", "007" == "7"), others byte-wise; a digit segment sorts after a text
    // one; a missing segment counts as less than any present one ("1.0" < "1.0.1").
    // Answers <0, 0 or >0.
    static int compareVersions(const std::string& a, const std::string& b);

protected:
    void readDocument(const std::string& path);
    void reset();
    void readVersionFields();
    void readManifestFields();
    AssetEntry readAsset(const std::string& key, const rapidjson::Value& value) const;

private:
    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVer;
    std::unordered_map<std::string, AssetEntry> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
};

}  // namespace extension
}  // namespace bolt
