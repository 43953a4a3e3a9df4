#pragma once

namespace bolt::plugin {

// Registers the social network's user plug-in class "UserFacebook": it signs the player in by
// opening the SDK's active session, follows that session's states (open, token extended, closed,
// login failed) and asks for the player's profile once it opens, then reports to UserWrapper: 0
// with the permissions and the access token after the profile came, 1 with an error message
// otherwise. The logged-in flag, the user id and the access token are shared by every instance for
// the process and start afresh with this registration; a logout keeps the user id and the token.
// The token goes to the result only, never to the log.
void registerUserFacebook();

}  // namespace bolt::plugin
