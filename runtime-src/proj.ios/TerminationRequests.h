#pragma once

// The user's requests to end the run: Ctrl-C (SIGINT) and termination requests (SIGTERM), taken on
// the thread that runs the scripts.
//
// The first request ends the run. A script call that runs on when it comes is stopped (the script
// error "interrupted"), and the stop stays to the run's end: the scenes' exit handlers and the
// game's summary are not called, so a game that looped cannot hold the end up again. A request
// that found no script running leaves the run's end to call them as usual, but it stays given: one
// of them that still runs kEndScriptsSeconds after the end began is stopped as the request would
// have stopped it, and so is one that a later request finds running.
//
// Otherwise a later request means the earlier stop could not take: a script's debug hook or a
// finalizer that loops, a long call inside the interpreter's C code, a launch blocked outside the
// scripts. The program then ends at once with kSecondRequestStatus, saying so: threads of their own
// (the scripts' thread may be stuck) first write the game's settings and flush the files the game
// still has open, for at most kSaveSeconds.

namespace mirbolt {
namespace termination {

constexpr int kSecondRequestStatus = 3;
// The longest the save before a forced end may take; then the program ends without it.
constexpr unsigned kSaveSeconds = 2;
// How long the run's end may call the game's scripts after a request before it stops them.
constexpr double kEndScriptsSeconds = 2.0;

// Takes the requests on the calling thread (the one that runs the scripts) from now on, and starts
// the threads that save before a forced end.
void install();
// Whether the user asked to end the run: a request, or askToEnd.
bool asked();
// The run is asked to end as when its window is closed (the console's "director end"): nothing is
// stopped, and the end calls the game's scripts unwatched.
void askToEnd();
// Whether a request stopped a script call: no script function runs again in this run.
bool scriptsStopped();
// The run's end begins: unless a script call was stopped, the engine's long loops may run to their
// end again for the scripts the end calls, and after a request the watch over them starts.
void runEnds();
// The run's end has called the last of the game's scripts: the watch ends.
void runEnded();
// Waits `seconds` of real time, or until the user asks to end the run.
void sleepUnlessAsked(double seconds);

}  // namespace termination
}  // namespace mirbolt
