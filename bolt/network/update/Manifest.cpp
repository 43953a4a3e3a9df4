/*
 * Turns a manifest or version file into fields and keeps the parsed JSON beside them. Both parse
 * methods go through readDocument, which clears the old content first; a version file then fills
 * only the version fields, a full manifest also the assets, search paths and root folder. From
 * those fields come the version comparison, the asset differences, the list of downloads and the
 * search paths. Download states are the one thing written back: setAssetState changes field and
 * JSON together, and only saveDocument brings them to disk, so a parse has to come first and a
 * save last.
 */
#include "bolt/network/update/Manifest.h"

#include <openssl/evp.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/RegularFile.h"
#include "bolt/network/update/UpdateFiles.h"

namespace bolt {
namespace extension {

namespace manifest_detail {

const char* const kKeyVersion = "version";
const char* const kKeyPackageUrl = "packageUrl";
const char* const kKeyManifestUrl = "remoteManifestUrl";
const char* const kKeyVersionUrl = "remoteVersionUrl";
const char* const kKeyGroupVersions = "groupVersions";
const char* const kKeyAssets = "assets";
const char* const kKeySearchPaths = "searchPaths";
const char* const kKeyMd5 = "md5";
const char* const kKeyPath = "path";
const char* const kKeyCompressed = "compressed";
// The one key this code also writes: setAssetState stores it and readAsset reads it back, so a
// saved manifest remembers how far each asset got.
const char* const kKeyDownloadState = "downloadState";

// Lets callers append a path by plain concatenation: "res" becomes "res/", "res/" stays. Empty
// stays empty, because "/" would turn an empty search path from the root itself into something
// else.
std::string slashTerminated(const std::string& path) {
    if (!path.empty() && path.back() != '/') return path + "/";
    return path;
}

// A "searchPaths" entry may be empty (the root itself); everything else must be a safe path.
bool isSafeSearchPath(const std::string& entry) {
    return entry.empty() || Manifest::isSafeRelativePath(entry);
}

// Empty text is no number, so the middle part of "1..2" is compared as text and never reaches
// compareDigits.
bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Gives at least one part and keeps empty ones: "" yields one empty part, "1.2." yields "1", "2"
// and "".
std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Compares two digit runs of any length without converting them, so a long build number can not
// overflow. Leading zeros are dropped first: "010" against "9" becomes "10" against "9", and the
// longer one is greater. "0" and "00" both become empty and are equal. Both texts must have passed
// isDigits.
int compareDigits(const std::string& a, const std::string& b) {
    const size_t za = a.find_first_not_of('0');
    const size_t zb = b.find_first_not_of('0');
    const std::string ta = za == std::string::npos ? std::string() : a.substr(za);
    const std::string tb = zb == std::string::npos ? std::string() : b.substr(zb);
    if (ta.size() != tb.size()) return ta.size() < tb.size() ? -1 : 1;
    // At equal length without leading zeros, character order is number order.
    const int c = ta.compare(tb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace manifest_detail

// An empty URL reads nothing and leaves a manifest without assets, which diffAssets relies on.
Manifest::Manifest(const std::string& manifestUrl) {
    if (!manifestUrl.empty()) parseManifestFile(manifestUrl);
}

Manifest::~Manifest() = default;

// Drops the previous content before looking at the file, so a failed read can not leave old fields
// looking current. A missing or empty file leaves the document null; callers must test IsObject
// before reading any member.
void Manifest::readDocument(const std::string& path) {
    reset();
    _json.SetNull();
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(path)) return;
    const std::string content = files->getStringFromFile(path);
    if (content.empty()) return;
    // Manifests and version files come from the server: bounded like every outside JSON text.
    std::string error;
    if (!JsonText::parse(&_json, content, &error))
        BOLT_LOG_WARN("Manifest: %s is not a usable JSON text: %s", path.c_str(), error.c_str());
}

// Clears by what was loaded: a full manifest sets both flags and loses everything, a version file
// set only the first and has no assets to drop.
void Manifest::reset() {
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVer.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _versionLoaded = false;
    }
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

// Leaves the root folder alone, since a version file carries nothing that is resolved against it.
void Manifest::parseVersionFile(const std::string& versionUrl) {
    readDocument(versionUrl);
    if (_json.IsObject()) readVersionFields();
}

void Manifest::parseManifestFile(const std::string& manifestUrl) {
    readDocument(manifestUrl);
    if (!_json.IsObject()) return;
    // The root keeps its separator: "/data/app/project.manifest" gives "/data/app/". Download
    // targets and search paths are formed by appending to it, so where the file lies decides where
    // its assets go.
    const size_t slash = manifestUrl.find_last_of("/\\");
    if (slash != std::string::npos) _manifestRoot = manifestUrl.substr(0, slash + 1);
    readManifestFields();
}

// Reads each field only when it is present with the right type; otherwise the member keeps the
// value it had after the reset.
void Manifest::readVersionFields() {
    using namespace manifest_detail;
    if (_json.HasMember(kKeyManifestUrl) && _json[kKeyManifestUrl].IsString())
        _remoteManifestUrl = _json[kKeyManifestUrl].GetString();
    if (_json.HasMember(kKeyVersionUrl) && _json[kKeyVersionUrl].IsString())
        _remoteVersionUrl = _json[kKeyVersionUrl].GetString();
    if (_json.HasMember(kKeyVersion) && _json[kKeyVersion].IsString())
        _version = _json[kKeyVersion].GetString();
    if (_json.HasMember(kKeyGroupVersions)) {
        const rapidjson::Value& groups = _json[kKeyGroupVersions];
        if (groups.IsObject()) {
            for (auto it = groups.MemberBegin(); it != groups.MemberEnd(); ++it) {
                const std::string name(it->name.GetString(), it->name.GetStringLength());
                // A group whose version is not a string still counts as a group, with version "0".
                const std::string version =
                    it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                         : "0";
                // Keeps the order of the file, which sameVersionAs compares position by position.
                _groups.push_back(name);
                _groupVer.emplace(name, version);  // the first mapping of a repeated name wins
            }
        }
    }
    // Set for every JSON object, even one without a version, so the flag says that a file was read
    // and not that its fields were there.
    _versionLoaded = true;
}

void Manifest::readManifestFields() {
    using namespace manifest_detail;
    readVersionFields();
    if (_json.HasMember(kKeyPackageUrl) && _json[kKeyPackageUrl].IsString())
        _packageUrl = slashTerminated(_json[kKeyPackageUrl].GetString());
    if (_json.HasMember(kKeyAssets)) {
        const rapidjson::Value& assets = _json[kKeyAssets];
        if (assets.IsObject()) {
            for (auto it = assets.MemberBegin(); it != assets.MemberEnd(); ++it) {
                const std::string key(it->name.GetString(), it->name.GetStringLength());
                // emplace does not overwrite, so a repeated key keeps its first entry.
                _assets.emplace(key, readAsset(key, it->value));
            }
        }
    }
    if (_json.HasMember(kKeySearchPaths)) {
        const rapidjson::Value& paths = _json[kKeySearchPaths];
        if (paths.IsArray()) {
            for (const auto& entry : paths.GetArray())
                if (entry.IsString()) _searchPaths.emplace_back(entry.GetString(), entry.GetStringLength());
        }
    }
    _loaded = true;
}

// The path defaults to the key, and a "path" member replaces it. A value that is no object gives
// an entry with the path alone, and members of the wrong type are passed over.
Manifest::AssetEntry Manifest::readAsset(const std::string& key, const rapidjson::Value& value) const {
    using namespace manifest_detail;
    AssetEntry entry;
    entry.path = key;
    if (!value.IsObject()) return entry;
    if (value.HasMember(kKeyMd5) && value[kKeyMd5].IsString()) entry.md5 = value[kKeyMd5].GetString();
    if (value.HasMember(kKeyPath) && value[kKeyPath].IsString())
        entry.path.assign(value[kKeyPath].GetString(), value[kKeyPath].GetStringLength());
    if (value.HasMember(kKeyCompressed) && value[kKeyCompressed].IsBool())
        entry.compressed = value[kKeyCompressed].GetBool();
    if (value.HasMember(kKeyDownloadState) && value[kKeyDownloadState].IsInt())
        entry.downloadState = value[kKeyDownloadState].GetInt();
    return entry;
}

// Lists the root, then the entries backwards, which is the order applySearchPaths needs. With the
// root "/s/" and the entries "a", "b" the result is "/s/", "/s/b/", "/s/a/"; after the inserts at
// the front the search order is "/s/a/", "/s/b/", "/s/", then the older paths. An entry that fails
// the check is left out, the others still count.
std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> paths;
    paths.push_back(_manifestRoot);
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        if (!manifest_detail::isSafeSearchPath(*it)) {
            BOLT_LOG_WARN("Manifest: search path \"%s\" leaves the manifest folder; skipped", it->c_str());
            continue;
        }
        paths.push_back(_manifestRoot + manifest_detail::slashTerminated(*it));
    }
    return paths;
}

void Manifest::applySearchPaths() const {
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // getSearchPaths lists the root, then the entries from the last to the first: inserting each at
    // the front leaves the first entry first and the root just before the older paths.
    for (const std::string& path : getSearchPaths()) paths.insert(paths.begin(), path);
    files->setSearchPaths(paths);
}

// Tests for identical text, not for equal rank: "1.0" and "1.00" differ here although
// compareVersions returns 0 for them. The groups must also match in number, order and version.
bool Manifest::sameVersionAs(const Manifest* b) const {
    if (!b) return false;
    if (_version != b->_version) return false;
    if (_groups.size() != b->_groups.size()) return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& name = _groups[i];
        if (name != b->_groups[i]) return false;
        const auto mine = _groupVer.find(name);
        const auto theirs = b->_groupVer.find(name);
        const std::string a = mine == _groupVer.end() ? std::string() : mine->second;
        const std::string c = theirs == b->_groupVer.end() ? std::string() : theirs->second;
        if (a != c) return false;
    }
    return true;
}

// Treats this manifest as the old one and b as the new one. Deleted entries carry the old asset,
// since b has none, while Modified and Added carry the one from b, whose path is the one to
// download. Only the md5 text decides on Modified; an asset whose path alone changed is not
// reported.
std::unordered_map<std::string, Manifest::AssetChangeEntry> Manifest::diffAssets(const Manifest* b) const {
    std::unordered_map<std::string, AssetChangeEntry> diff;
    // Declared outside the condition because b may point at it until the method returns.
    const Manifest empty;
    if (!b) b = &empty;  // no newer manifest: every asset is gone
    for (const auto& entry : _assets) {
        const auto other = b->_assets.find(entry.first);
        if (other == b->_assets.end()) {
            diff.emplace(entry.first, AssetChangeEntry{entry.second, Deleted});
        } else if (other->second.md5 != entry.second.md5) {
            diff.emplace(entry.first, AssetChangeEntry{other->second, Modified});
        }
    }
    for (const auto& entry : b->_assets) {
        if (_assets.find(entry.first) == _assets.end())
            diff.emplace(entry.first, AssetChangeEntry{entry.second, Added});
    }
    return diff;
}

// Rebuilds the download list from the saved states, so an interrupted batch continues with what is
// left. The key becomes both the map key and the custom id, which lets a download's result be
// matched to its asset.
void Manifest::collectUnfinishedUnits(Downloader::DownloadUnits* units) const {
    if (!units) return;
    for (const auto& entry : _assets) {
        const AssetEntry& asset = entry.second;
        if (asset.downloadState == Downloaded) continue;
        if (!isSafeRelativePath(asset.path)) {
            BOLT_LOG_WARN(
                "Manifest: asset \"%s\" has the path \"%s\", which leaves the storage folder; skipped",
                entry.first.c_str(), asset.path.c_str());
            continue;
        }
        // A unit the caller already put in under this key wins.
        if (units->find(entry.first) != units->end()) continue;
        Downloader::DownloadUnit unit;
        unit.srcUrl = _packageUrl + asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        unit.customId = entry.first;
        // Only an asset that was in the middle of its download is resumed; in any other unfinished
        // state it starts from the beginning.
        unit.resumeDownload = asset.downloadState == Downloading;
        units->emplace(entry.first, unit);
    }
}

// Changes the entry and the JSON member together: collectUnfinishedUnits reads the first,
// saveDocument writes the second. An unknown key is ignored, and nothing reaches the disk here.
void Manifest::setAssetState(const std::string& key, AssetDownloadState state) {
    using namespace manifest_detail;
    auto found = _assets.find(key);
    if (found == _assets.end()) return;
    found->second.downloadState = state;

    if (!_json.IsObject() || !_json.HasMember(kKeyAssets)) return;
    rapidjson::Value& assets = _json[kKeyAssets];
    if (!assets.IsObject() || assets.MemberCount() == 0) return;
    auto& allocator = _json.GetAllocator();
    // Runs through all members without stopping at the first match, so every object under a
    // repeated key gets the new state.
    for (auto it = assets.MemberBegin(); it != assets.MemberEnd(); ++it) {
        if (key != std::string(it->name.GetString(), it->name.GetStringLength()) || !it->value.IsObject())
            continue;
        rapidjson::Value& asset = it->value;
        auto stateMember = asset.FindMember(kKeyDownloadState);
        if (stateMember != asset.MemberEnd() && stateMember->value.IsInt()) {
            stateMember->value.SetInt(state);
        } else {
            // The name is copied with the document's own allocator, which must also be the one
            // that grows the member list.
            asset.AddMember(rapidjson::Value(kKeyDownloadState, allocator),
                            rapidjson::Value(static_cast<int>(state)), allocator);
        }
    }
}

bool Manifest::saveDocument(const std::string& path) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    if (!_json.Accept(writer)) {
        BOLT_LOG_ERROR("Manifest: the document of %s could not be written out", path.c_str());
        return false;
    }
    // Written beside the target and renamed over it, so a crash or a full disk never leaves a
    // half-written manifest where the old one was.
    const std::string scratch = path + ".saving";
    FILE* file = regular_file::openStreamForWriting(scratch);
    if (!file) {
        BOLT_LOG_ERROR("Manifest: can not write %s: %s", scratch.c_str(), strerror(errno));
        return false;
    }
    bool written =
        fwrite(buffer.GetString(), 1, buffer.GetSize(), file) == buffer.GetSize() && fputc('\n', file) != EOF;
    // The call stands left of && here and in the next two lines so that it runs even after an
    // earlier failure; the other way round a failed write would skip fclose and leak the stream.
    written = fflush(file) == 0 && written;
    // The bytes must be on disk before the rename, or a power cut could leave the final name on an
    // incomplete file.
    written = fsync(fileno(file)) == 0 && written;
    written = fclose(file) == 0 && written;
    if (!written || std::rename(scratch.c_str(), path.c_str()) != 0) {
        BOLT_LOG_ERROR("Manifest: can not save %s: %s", path.c_str(), strerror(errno));
        // Whether writing or renaming failed, the scratch file goes and the old manifest keeps its
        // content.
        std::remove(scratch.c_str());
        return false;
    }
    return true;
}

bool Manifest::isSafeRelativePath(const std::string& path) {
    return update_files::isSafeRelativePath(path);
}

// Judges the whole manifest by its asset paths, not the keys, and its search paths. One bad entry
// is enough, whereas collectUnfinishedUnits and getSearchPaths merely skip it.
bool Manifest::hasUnsafePaths() const {
    for (const auto& entry : _assets)
        if (!isSafeRelativePath(entry.second.path)) return true;
    for (const std::string& entry : _searchPaths)
        if (!manifest_detail::isSafeSearchPath(entry)) return true;
    return false;
}

// Tells a real digest from other text in the "md5" field. Upper-case digits pass too, while
// md5OfFile produces lower case, so comparing the two has to ignore case.
bool Manifest::looksLikeMd5(const std::string& text) {
    if (text.size() != 32) return false;
    for (unsigned char c : text)
        if (!std::isxdigit(c)) return false;
    return true;
}

// Hashes the file in 64 KB pieces, so its size does not matter for memory. An empty result means
// failure; an empty file still has a digest of 32 characters.
std::string Manifest::md5OfFile(const std::string& path) {
    FILE* file = regular_file::openStreamForReading(path);
    if (!file) return std::string();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
    unsigned char chunk[64 * 1024];
    while (ok) {
        const size_t count = fread(chunk, 1, sizeof(chunk), file);
        if (count > 0) ok = EVP_DigestUpdate(context.get(), chunk, count) == 1;
        // A short read is either the end or an error, and only ferror tells which. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (count < sizeof(chunk)) {
            ok = ok && !ferror(file);
            break;
        }
    }
    fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Testing ok first keeps a context that could not be created away from the final call.
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::string();
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3f becomes "3f".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// Returns -1, 0 or 1 by the first part that differs. "1.10" is above "1.9" because digit parts
// compare as numbers, and "1.0" is above "1.beta" because a number outranks text.
int Manifest::compareVersions(const std::string& a, const std::string& b) {
    using namespace manifest_detail;
    const std::vector<std::string> left = splitAtDots(a);
    const std::vector<std::string> right = splitAtDots(b);
    const size_t count = std::max(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        // When all earlier parts are equal, the version with fewer parts is the lower one: "1.2"
        // comes before "1.2.0".
        if (i >= left.size()) return -1;
        if (i >= right.size()) return 1;
        const bool leftNumber = isDigits(left[i]);
        const bool rightNumber = isDigits(right[i]);
        int c;
        if (leftNumber && rightNumber) {
            c = compareDigits(left[i], right[i]);
        } else if (leftNumber != rightNumber) {
            c = leftNumber ? 1 : -1;
        } else {
            const int raw = left[i].compare(right[i]);
            // compare promises only a sign, so the result is reduced to the -1, 0 or 1 of the
            // other branches.
            c = raw < 0 ? -1 : (raw > 0 ? 1 : 0);
        }
        if (c != 0) return c;
    }
    return 0;
}

}  // namespace extension
}  // namespace bolt
