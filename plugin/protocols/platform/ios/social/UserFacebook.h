#pragma once

namespace bolt::plugin {

// Registers the social network's user plug-in class "UserFacebook": it logs the player in and out
// through the social network's SDK and reports to UserWrapper (0 with the permissions and the access
// token after a login, 1 with an error message otherwise). The token goes to the result only,
// never to the log.
void registerUserFacebook();

}  // namespace bolt::plugin
