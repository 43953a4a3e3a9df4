#pragma once

// The console command "platform": injects what the platform and the outside services would send
// into the running client, so that a developer or a test can drive the game's native services
// from the debug console. URLs and background/foreground have commands of the shell's own.
//
//     platform push token HEX                       a device token (hex digits)
//     platform push fail TEXT                       remote-notification registration failed
//     platform push foreground|opened|legacy TEXT   a push whose alert is TEXT
//     platform location LAT LON                     a location update
//     platform location fail TEXT                   a location failure
//     platform location services on|off             location services switched
//     platform location status N                    authorisation status 0..4
//     platform mute on|off                          the mute switch moved (and is reported)
//     platform signin ok TOKEN | fail [TEXT]        the OAuth sign-in flow ended
//     platform share success|fail|cancel [TEXT]     the oldest open share ended
//     platform fb ok TOKEN [USER_ID] | cancel | fail [TEXT]
//                                                   the social network's login ended (fail: TEXT is
//                                                   the server's message)
//     platform fb notify TEXT                       it failed with the SDK's message for the player
//     platform fb expire | extend TOKEN             the open session became invalid, or got a token
//     platform fb permissions ok | fail CODE [TEXT] the oldest permission request ended
//     platform fb profile ok | fail CODE [TEXT]     whether the player's profile can be read
//     platform screenshot                           the player took a screenshot
//     platform picker pick W H | none | cancel      the oldest open photo picker ended
//     platform mic tone MS [HZ] | silence MS        the microphone heard a tone (440 Hz) or silence
//     platform mic on|off                           a microphone is there (or not) for new recordings
//     platform store product ID PRICE [TITLE]       the store's catalogue has (or now prices) product ID
//     platform store products                       the platform answers the waiting product requests
//     platform store buy TXID RECEIPT_HEX           the oldest waiting payment is purchased
//     platform store cancel | fail [TEXT]           the oldest waiting payment is cancelled, or fails
//     platform store restore TXID PRODUCT ORIG_TXID a restored purchase
//     platform store payments on|off                whether payments are allowed

#include <string>

namespace bolt {
class Console;
}

namespace mirbolt {

// Runs one "platform" command line (the words after the name); main thread only. Answers one line
// that starts with "ok" or "error".
std::string runPlatformCommand(const std::string& args);

// Adds "platform" to the console; the command runs on the main thread.
void addPlatformConsoleCommand(bolt::Console* console);

}  // namespace mirbolt
