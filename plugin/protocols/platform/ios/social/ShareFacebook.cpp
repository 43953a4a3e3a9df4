/*
 * Implements the native share plug-in for Facebook on top of SocialSdk. Requests arrive as
 * dictionaries through methods registered by name; the generic share keys are converted, a dialog
 * is picked from the content or from a given name, and its contents are built. Most outcomes
 * return through report to ShareWrapper with a code and usually a JSON message. Dialog completions
 * hold the plug-in object until they have reported, while the implementation itself keeps a weak
 * pointer to it. Web dialogs answer with a URL whose query is parsed here too.
 */
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "plugin/protocols/platform/ios/NativePlugin.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "sim/SocialSdk.h"
#include "sim/URL.h"

namespace bolt::plugin {

namespace {

using sim::NativeDictionary;
using sim::SocialSdk;
using Kind = SocialSdk::DialogKind;

// The result codes given to listeners and callbacks. Error paths may also pass on the SDK's or the
// server's own code in place of 1.
constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kCancelled = 2;
// A photo larger than this is not read.
constexpr off_t kMaxPhotoBytes = 16 * 1024 * 1024;

struct ShareState {
    bool debug = false;
};

using ParseUtils::errorMessage;
using ParseUtils::json;

// A key holding nil counts as absent, so a nil "siteUrl" does not select a link share.
bool has(const NativeDictionary& d, const char* key) {
    return d.count(key) != 0 && !d.at(key).isNil();
}

std::string text(const NativeDictionary& d, const char* key) {
    auto it = d.find(key);
    // A missing key reads as an empty string and is not inserted.
    return it == d.end() ? std::string() : it->second.stringValue();
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The generic share keys copied to the social network's keys; the generic ones stay.
void convertParams(NativeDictionary& d) {
    // A generic key that is present overwrites the network's key; when it is absent, a value the
    // caller put under the network's key stays.
    if (has(d, "siteUrl")) d["link"] = d["siteUrl"];
    if (has(d, "imageUrl") || has(d, "imagePath")) {
        // With both given, the URL wins over the path. A remote "imageUrl" therefore hides a
        // usable "imagePath" when the photo is read.
        NativeValue image = has(d, "imageUrl") ? d["imageUrl"] : d["imagePath"];
        d["photo"] = image;
        d["picture"] = image;
    }
    if (has(d, "title")) d["caption"] = d["title"];
    if (has(d, "site")) d["name"] = d["site"];
    if (has(d, "text")) d["description"] = d["text"];
}

// The bytes of an image file: a regular file of a known image format and bounded size.
std::optional<std::vector<uint8_t>> readImage(const std::string& path) {
    struct stat info {};
    // The type and size are checked before anything is allocated, so a directory, an empty file or
    // an oversized one costs no read.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxPhotoBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    // A short read fails as a whole, for example when the file shrank after stat, so a partly
    // filled buffer is not returned.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    // The format is judged by the leading bytes, not by the file extension. The length tests guard
    // the indexing.
    const bool png = bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    const bool gif = bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F';
    if (!png && !jpeg && !gif) return std::nullopt;
    return bytes;
}

// share: reads "photo" as a URL: a file URL, or a bare path (what "imagePath" holds). Other
// schemes name nothing the plug-in reads.
std::optional<std::vector<uint8_t>> readImageAtURL(const std::string& text) {
    auto url = sim::URL::fromString(text);
    // An empty scheme is how a bare path such as "/tmp/a.png" gets through; "https" is turned away
    // here and ends as a photo that can't be found.
    if (!url || (!url->isFileURL() && !url->scheme().empty())) return std::nullopt;
    return readImage(url->path());
}

// Builds the contents of a link dialog from converted parameters. Missing texts become empty
// strings, while a missing link becomes a nil value. The extras are asked for by the named
// dialogs; a plain share leaves them out.
NativeDictionary linkContents(const NativeDictionary& d, bool withExtras) {
    NativeDictionary c{{"url", d.count("link") ? d.at("link") : NativeValue()},
                       {"name", NativeValue::fromString(text(d, "name"))},
                       {"caption", NativeValue::fromString(text(d, "caption"))},
                       {"description", NativeValue::fromString(text(d, "description"))},
                       {"picture", NativeValue::fromString(text(d, "picture"))}};
    if (withExtras) {
        if (has(d, "place")) c["place"] = d.at("place");
        if (has(d, "reference")) c["ref"] = d.at("reference");
        if (has(d, "to")) {
            sim::NativeArray friends;
            const std::string to = text(d, "to");
            size_t start = 0;
            // Splits the comma-separated ids and keeps empty pieces: "12,34" gives two friends,
            // and "12," gives "12" and an empty string.
            while (true) {
                size_t comma = to.find(',', start);
                // For the last piece comma is npos, and the huge count that results is cut by
                // substr to the rest of the text.
                friends.push_back(NativeValue::fromString(to.substr(start, comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            c["friends"] = NativeValue::fromArray(std::move(friends));
        }
    }
    return c;
}

// Describes an open graph action whose object sits under a name chosen by the caller. With
// "preview_property_name" set to "book", the action is {"book": object} and the preview name is
// "book", so the two agree. The image comes from the caller's own "image" key, which convertParams
// does not fill.
NativeDictionary openGraphContents(const NativeDictionary& d, const char* urlKey) {
    NativeDictionary object{{"type", NativeValue::fromString(text(d, "action_type"))},
                            {"title", NativeValue::fromString(text(d, "title"))},
                            {"image", NativeValue::fromString(text(d, "image"))},
                            {"description", NativeValue::fromString(text(d, "description"))},
                            {"url", NativeValue::fromString(text(d, urlKey))}};
    const std::string property = text(d, "preview_property_name");
    return {{"action", NativeValue::fromDictionary({{property, NativeValue::fromDictionary(object)}})},
            {"actionType", NativeValue::fromString(text(d, "action_type"))},
            {"previewPropertyName", NativeValue::fromString(property)}};
}

NativeDictionary photoContents(const std::vector<uint8_t>& image) {
    return {{"photo", NativeValue::fromData(image)}};
}

std::string queryOf(const std::string& url) {
    size_t question = url.find('?');
    if (question == std::string::npos) return {};
    // Searched from the question mark on, so the length computed below can't go negative.
    size_t hash = url.find('#', question);
    return url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
}

// The code of an "error_code" answer; never 0, which would read as success.
int errorCode(const std::map<std::string, std::string>& query) {
    // The key must be present, since at() throws otherwise; callers test count first. Text that
    // isn't a number gives 0 from atoi and is turned into 1.
    const int code = std::atoi(query.at("error_code").c_str());
    return code == 0 ? kFailed : code;
}

std::string errorOf(const std::map<std::string, std::string>& query) {
    auto it = query.find("error_message");
    return errorMessage(it == query.end() ? "Unknown error" : it->second);
}

// Holds the plug-in's behaviour. The methods registered on the native object share ownership of
// it, so it lives as long as they do, and it points back weakly to avoid an ownership cycle.
class ShareFacebook {
public:
    explicit ShareFacebook(std::weak_ptr<NativePluginObject> self) : _self(std::move(self)) {}

    bool debug = false;

    void report(const std::shared_ptr<NativePluginObject>& self, int code, const std::string& message) const {
        // ShareWrapper finds the C++ object by this pointer, so without the native object there is
        // nobody to tell and the result is dropped.
        if (self) ShareWrapper::onShareResult(self.get(), code, message);
    }
    void report(int code, const std::string& message) const { report(_self.lock(), code, message); }

    // Native dialog: the completion keeps the plug-in alive until it has reported.
    void present(Kind kind, NativeDictionary contents) const {
        // Locked before presenting: if the native object is already gone, no dialog is shown.
        auto self = _self.lock();
        if (!self) return;
        // Capturing self also protects the raw this pointer, because the native object's methods
        // own this implementation.
        SocialSdk::presentDialog(kind, NativeValue::fromDictionary(std::move(contents)),
                                 [this, self, kind](const SocialSdk::DialogOutcome& outcome) {
                                     nativeDialogEnded(self, kind, outcome);
                                 });
    }

    // Turns the outcome of a native dialog into one report. An error is handled first, then a
    // cancel, and what remains is a success whose message depends on the kind.
    void nativeDialogEnded(const std::shared_ptr<NativePluginObject>& self, Kind kind,
                           const SocialSdk::DialogOutcome& outcome) const {
        const bool message = kind == Kind::LinkMessage || kind == Kind::OpenGraphMessage || kind == Kind::PhotoMessage;
        if (outcome.error) {
            const std::string& description = outcome.error->description;
            // A link share passes on the SDK's own code; the other kinds report 1 and differ in
            // the wording.
            if (kind == Kind::LinkShare) report(self, outcome.error->code, errorMessage(description));
            else if (kind == Kind::OpenGraphShare) report(self, kFailed, errorMessage("Share failed: " + description));
            else if (kind == Kind::PhotoShare) report(self, kFailed, errorMessage(description));
            else report(self, kFailed, errorMessage("Failed to send message: " + description));
            return;
        }
        const NativeDictionary& results = outcome.results.dictionary();
        // A cancel has already been reported by the check, so a second report here would answer
        // the same request twice.
        if (!checkDialogResult(self, results)) return;
        // Link and open graph shares come here. Their "postId" is renamed to "post_id", the key
        // feedDialog reports, so a listener can read either dialog's answer alike.
        if (!message && kind != Kind::PhotoShare) {
            NativeDictionary posted = results;
            auto postId = posted.find("postId");
            if (postId != posted.end()) {
                // Copied out before erase, which invalidates the iterator.
                NativeValue id = postId->second;
                posted.erase(postId);
                posted["post_id"] = id;
            }
            report(self, kSucceeded, json(posted));
        } else if (results.count("didComplete")) {
            // Photo and message dialogs report just the completion flag when there is one, and
            // otherwise the full results.
            report(self, kSucceeded, json({{"didComplete", results.at("didComplete")}}));
        } else {
            report(self, kSucceeded, json(results));
        }
    }

    bool checkDialogResult(const NativeDictionary& results) const { return checkDialogResult(_self.lock(), results); }
    bool checkDialogResult(const std::shared_ptr<NativePluginObject>& self, const NativeDictionary& results) const {
        // A missing gesture, a nil one and "cancel" all count as a cancel and are reported with
        // code 2. Any other value is a completion and reports nothing here, leaving that to the
        // caller.
        auto gesture = results.find("completionGesture");
        if (gesture != results.end() && !gesture->second.isNil() && gesture->second.stringValue() != "cancel")
            return true;
        report(self, kCancelled, errorMessage("User canceled request"));
        return false;
    }

    // Shows the web feed dialog, which share falls back to when the native link dialog can't be
    // presented. Its answer is a URL, so success is read from the query and not from a results
    // dictionary.
    void feedDialog(const NativeDictionary& params) const {
        auto self = _self.lock();
        if (!self) return;
        SocialSdk::presentDialog(
            Kind::Feed, NativeValue::fromDictionary(params), [this, self](const SocialSdk::DialogOutcome& outcome) {
                if (outcome.error) {
                    report(self, kFailed, errorMessage("Share failed: " + outcome.error->description));
                    return;
                }
                // A dismissed feed dialog reports code 1 with plain text, not the code 2 and JSON
                // of a cancelled native dialog.
                if (!outcome.completed) {
                    report(self, kFailed, "User canceled sharing");
                    return;
                }
                const auto query = share_facebook::parseURLParams(queryOf(outcome.url));
                // An error is looked for before a post id, so an answer holding both counts as a
                // failure.
                if (query.count("error_code")) {
                    report(self, errorCode(query), errorOf(query));
                } else if (query.count("post_id")) {
                    report(self, kSucceeded, json({{"post_id", NativeValue::fromString(query.at("post_id"))}}));
                } else {
                    report(self, kFailed, "User canceled sharing");
                }
            });
    }

    // Asks the SDK for a request to other players and reports the request id with the recipients.
    // As in feedDialog, the completion holds the native object and reads its answer from the
    // returned URL.
    void appRequest(const NativeDictionary& info) const {
        auto self = _self.lock();
        if (!self) return;
        NativeDictionary parameters = info;
        // Message and title travel as fields of their own; whatever else the caller gave is passed
        // on as parameters.
        parameters.erase("message");
        parameters.erase("title");
        NativeDictionary request{{"message", NativeValue::fromString(text(info, "message"))},
                                 {"title", NativeValue::fromString(text(info, "title"))},
                                 {"parameters", NativeValue::fromDictionary(parameters)}};
        SocialSdk::presentDialog(
            Kind::Request, NativeValue::fromDictionary(request),
            [this, self](const SocialSdk::DialogOutcome& outcome) {
                if (outcome.error) {
                    report(self, kFailed, errorMessage("Sending request failed: " + outcome.error->description));
                    return;
                }
                if (!outcome.completed) {
                    report(self, kFailed, errorMessage("User canceled request"));
                    return;
                }
                const auto query = share_facebook::parseURLParams(queryOf(outcome.url));
                if (query.count("error_code")) {
                    report(self, errorCode(query), errorOf(query));
                    return;
                }
                NativeDictionary result;
                if (!query.empty()) {
                    sim::NativeArray to;
                    // Recipients are numbered from 0 and the first gap ends the list.
                    // "request=7&to[0]=a&to[1]=b" has three entries, so the loop reaches index 2,
                    // finds nothing and stops with a and b. The parser decodes keys, so brackets
                    // written as %5B and %5D match as well.
                    for (size_t i = 0; i < query.size(); ++i) {
                        auto id = query.find("to[" + std::to_string(i) + "]");
                        if (id == query.end()) break;
                        to.push_back(NativeValue::fromString(id->second));
                    }
                    if (query.count("request")) result["request"] = NativeValue::fromString(query.at("request"));
                    if (!to.empty()) result["to"] = NativeValue::fromArray(std::move(to));
                }
                // The request id is what marks a sent request; recipients without one are treated
                // as a cancel.
                if (query.count("request")) {
                    report(self, kSucceeded, json(result));
                } else {
                    report(self, kFailed, errorMessage("User canceled request"));
                }
            });
    }

    // Picks the dialog from the content. A link takes precedence, so an image given along with it
    // becomes the link's picture and is not shared as a photo.
    void share(NativeDictionary d) const {
        convertParams(d);
        if (has(d, "link")) {
            if (SocialSdk::canPresentDialog(Kind::LinkShare)) {
                present(Kind::LinkShare, linkContents(d, false));
            } else {
                // Links have a fallback when the native dialog is unavailable; photos have none
                // and fail.
                feedDialog(d);
            }
        } else if (has(d, "photo")) {
            // The file is read before the dialog is checked, so a missing photo is reported as
            // such even where the dialog is unavailable as well.
            auto image = readImageAtURL(text(d, "photo"));
            if (!image) {
                report(kFailed, errorMessage("Share failed, photo can't be found"));
            } else if (SocialSdk::canPresentDialog(Kind::PhotoShare)) {
                present(Kind::PhotoShare, photoContents(*image));
            } else {
                report(kFailed, errorMessage("Share failed, facebook sdk cannot present the photo sharing dialog"));
            }
        } else {
            report(kFailed, errorMessage("Share failed, share target absent or not supported, please add 'siteUrl' "
                                         "or 'imageUrl' in parameters"));
        }
    }

    // The dialog a name asks for, with its contents; none (after reporting why, when there is a
    // reason to report) for a name that is not a native dialog.
    struct Choice {
        Kind kind;
        NativeDictionary contents;
        const char* unavailable;  // the failure when the SDK cannot present it
    };
    // Maps a dialog name to its kind, contents and failure text without presenting anything, so
    // dialog and canPresent share one table. The flag changes just the key that supplies an open
    // graph object's URL.
    std::optional<Choice> choose(const NativeDictionary& d, bool forQuestion) const {
        const std::string name = text(d, "dialog");
        // The endings group the names, and the full name is compared inside each group:
        // "otherLink" enters this branch, matches neither name and falls through to none.
        if (endsWith(name, "Link")) {
            if (name == "shareLink")
                return Choice{Kind::LinkShare, linkContents(d, true),
                              "Share failed, facebook sdk cannot present the link sharing dialog, Facebook app is "
                              "needed on target device"};
            if (name == "messageLink")
                return Choice{Kind::LinkMessage, linkContents(d, true),
                              "Share failed, facebook sdk cannot present the link message dialog, Facebook Messenger "
                              "is needed on target device"};
        } else if (endsWith(name, "OpenGraph")) {
            const char* urlKey = forQuestion ? "url" : "link";
            if (name == "shareOpenGraph")
                return Choice{Kind::OpenGraphShare, openGraphContents(d, urlKey),
                              "Share failed, facebook sdk cannot present the open graph sharing dialog, Facebook "
                              "app is needed on target device"};
            if (name == "messageOpenGraph")
                return Choice{Kind::OpenGraphMessage, openGraphContents(d, urlKey),
                              "Share failed, facebook sdk cannot present the open graph message dialog, Facebook "
                              "Messenger is needed on target device"};
        } else if (endsWith(name, "Photo")) {
            // Here the photo is a plain file path, without the URL handling share uses. It is read
            // before the name is compared, so an unreadable file is reported for any name ending
            // in "Photo".
            auto image = readImage(text(d, "photo"));
            if (!image) {
                report(kFailed, errorMessage("Share failed, photo can't be found"));
                return std::nullopt;
            }
            if (name == "sharePhoto")
                return Choice{Kind::PhotoShare, photoContents(*image),
                              "Share failed, facebook sdk cannot present the photo sharing dialog, Facebook app is "
                              "needed on target device"};
            if (name == "messagePhoto")
                return Choice{Kind::PhotoMessage, photoContents(*image),
                              "Share failed, facebook sdk cannot present the photo message dialog, Facebook "
                              "Messenger is needed on target device"};
        }
        return std::nullopt;
    }

    void dialog(NativeDictionary d) const {
        convertParams(d);
        const std::string name = text(d, "dialog");
        // Tells whether choose may have reported already. With "otherPhoto" and a readable file
        // nothing has been said yet, so the unsupported dialog is reported below; with an
        // unreadable file that second report is held back.
        const bool photoKind = endsWith(name, "Photo");
        if (auto choice = choose(d, false)) {
            if (SocialSdk::canPresentDialog(choice->kind)) {
                present(choice->kind, std::move(choice->contents));
            } else {
                report(kFailed, errorMessage(choice->unavailable));
            }
        } else if (name == "feedDialog") {
            feedDialog(d);
        } else if (!photoKind || readImage(text(d, "photo"))) {
            // (A photo kind without its file has reported that already.)
            report(kFailed, errorMessage("Share failed, dialog not supported: " +
                                         (has(d, "dialog") ? name : std::string("(null)"))));
        }
    }

    bool canPresent(NativeDictionary d) const {
        // The same conversion as in dialog, so generic keys such as "imagePath" count for the
        // question too.
        convertParams(d);
        auto choice = choose(d, true);
        return choice && SocialSdk::canPresentDialog(choice->kind);
    }

private:
    // Weak because the native object owns the methods that own this implementation; a strong
    // pointer would keep both alive for good.
    std::weak_ptr<NativePluginObject> _self;
};

NativeDictionary argument(const std::vector<NativeValue>& args) {
    // A call without arguments reads as an empty dictionary, which share then answers with its
    // missing target report.
    return args.empty() ? NativeDictionary() : args[0].dictionary();
}

// Builds the native object and its implementation together. The selectors registered here are the
// names the bridge performs, such as "share:" from ProtocolShare, so they must match exactly,
// colons included.
std::shared_ptr<NativePluginObject> makeShareFacebook() {
    auto object = std::make_shared<NativePluginObject>("ShareFacebook");
    object->adopt("InterfaceShare");
    // The native object must exist first, since the implementation takes a weak pointer to it. The
    // lambdas below copy this shared pointer and so keep the implementation alive.
    auto plugin = std::make_shared<ShareFacebook>(object);
    using Args = const std::vector<NativeValue>&;
    // Accepts the developer info and uses none of it.
    object->addMethod("configDeveloperInfo:", [](Args) { return NativeValue(); });
    object->addMethod("setDebugMode:", [plugin](Args args) {
        plugin->debug = args[0].boolValue();
        return NativeValue();
    });
    object->addMethod("getSDKVersion", [](Args) { return NativeValue::fromString(SocialSdk::sdkVersion()); });
    object->addMethod("setSDKVersion:", [](Args args) {
        SocialSdk::setSdkVersion(args[0].stringValue());
        return NativeValue();
    });
    object->addMethod("getPluginVersion", [](Args) { return NativeValue::fromString("0.2.0"); });
    object->addMethod("share:", [plugin](Args args) {
        plugin->share(argument(args));
        return NativeValue();
    });
    object->addMethod("dialog:", [plugin](Args args) {
        plugin->dialog(argument(args));
        return NativeValue();
    });
    // A plain boolean: no reads as nothing.
    object->addMethod("canPresentDialogWithParams:", [plugin](Args args) {
        return plugin->canPresent(argument(args)) ? NativeValue::fromChar(1) : NativeValue();
    });
    // A native dialog's results: yes when the player completed it, else a code-2 report and no.
    object->addMethod("checkDialogResult:", [plugin](Args args) {
        return plugin->checkDialogResult(argument(args)) ? NativeValue::fromChar(1) : NativeValue();
    });
    object->addMethod("appRequest:", [plugin](Args args) {
        plugin->appRequest(argument(args));
        return NativeValue();
    });
    // Gives native callers the same parser the web dialogs use, with the values wrapped for the
    // bridge.
    object->addMethod("parseURLParams:", [](Args args) {
        NativeDictionary d;
        for (const auto& [key, value] : share_facebook::parseURLParams(args[0].stringValue()))
            d[key] = NativeValue::fromString(value);
        return NativeValue::fromDictionary(std::move(d));
    });
    return object;
}

// Returns 0 to 15, or -1 for a character that is no hex digit, so callers can test and convert in
// one step.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX sequences and copies the rest unchanged, so a '+' stays a plus and is not turned
// into a space.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi = 0, lo = 0;
        // Both digits must exist and be valid, or the percent sign is kept as text: "%41" gives
        // "A" (4 * 16 + 1 = 65), while "%4" and "%zz" stay as they are.
        if (s[i] == '%' && i + 2 < s.size() && (hi = hexDigit(s[i + 1])) >= 0 && (lo = hexDigit(s[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Splits a query into decoded keys and values. "a=1&b=2=3&c&a=4" gives a = "4" and b = "2": a
// later duplicate wins, text after a second '=' is dropped, and a piece without '=' is skipped.
std::map<std::string, std::string> share_facebook::parseURLParams(const std::string& query) {
    std::map<std::string, std::string> params;
    size_t start = 0;
    // The start may equal the size after a trailing '&' or for an empty query; the piece is then
    // empty and adds nothing.
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        const std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = piece.find('=');
        if (eq != std::string::npos) {
            size_t second = piece.find('=', eq + 1);
            const std::string value =
                piece.substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1);
            // Decoding comes after the splitting, so an encoded %26 or %3D inside a value becomes
            // a plain character and not a separator.
            params[percentDecoded(piece.substr(0, eq))] = percentDecoded(value);
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return params;
}

void registerShareFacebook() {
    // Registers the factory under the class name; a call to it builds a new object with its own
    // implementation.
    NativePluginClasses::registerClass("ShareFacebook", makeShareFacebook);
}

}  // namespace bolt::plugin
