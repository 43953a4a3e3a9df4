#pragma once

// The game's own links ("MirboltGame:...?type=2&id=881&platform=Line"): which links are the game's,
// and their query split into keys and values that are safe to hand to the scripts.

#include <cstddef>
#include <map>
#include <string>

namespace mirbolt {

// The scheme of the game's own links; URLs of any other scheme are not acted on.
constexpr const char* kGameUrlScheme = "MirboltGame";
// What a link may carry into the scripts: a longer key or value is left out, a longer query ignored.
constexpr std::size_t kMaxUrlValueBytes = 256;
constexpr std::size_t kMaxUrlQueryBytes = 2048;

// The text before the first ":" (empty when there is none).
std::string urlScheme(const std::string& url);
// Whether the URL's scheme is the game's, in any letter case.
bool isGameUrl(const std::string& url);
// The text after the first "?" up to a "#", or empty.
std::string urlQuery(const std::string& url);

// The query split at every "&" into keys and values, each percent-decoded. A part without "=" or
// with an empty key or value is skipped, text after a second "=" is dropped, and a later equal key
// replaces an earlier one. A part with a broken escape, a decoded control character or space, or a
// key or value past kMaxUrlValueBytes is left out; a query past kMaxUrlQueryBytes gives nothing.
std::map<std::string, std::string> parseUrlQuery(const std::string& query);

}  // namespace mirbolt
