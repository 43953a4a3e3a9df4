#pragma once

#include <map>
#include <string>

namespace bolt::plugin {

// Registers the social network's share plug-in class "ShareFacebook": it shares links and photos
// and opens the social network's share, message, feed and request dialogs through its SDK, and
// reports every result to ShareWrapper (0 success, 1 failure, 2 cancelled in a native dialog, or
// the SDK's error code), the messages as JSON text.
void registerShareFacebook();

namespace share_facebook {
// A URL query as a dictionary: pieces split at "&", each at "=" (what follows a second "=" is
// dropped), both sides percent-decoded; a later equal key wins, a piece without "=" is left out.
std::map<std::string, std::string> parseURLParams(const std::string& query);
}  // namespace share_facebook

}  // namespace bolt::plugin
