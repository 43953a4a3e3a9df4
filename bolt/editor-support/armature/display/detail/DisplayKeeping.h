#pragma once

// What keeps track of display nodes between the lists that show them: which list holds a node (a
// node is in one bone's list at a time), and the cleanups that displays let go of are owed.

namespace bolt {
class Node;
}

namespace studio {

class DisplayManager;

namespace detail {

// The display list that holds each node shown by one. Main thread only, as the lists are.
class DisplayHolders {
public:
    static DisplayManager* holderOf(const bolt::Node* node);
    static void set(const bolt::Node* node, DisplayManager* list);
    // Forgets the node's holder when it is `list`: another list may have taken the node since.
    static void drop(const bolt::Node* node, const DisplayManager* list);
};

// A display that leaves its list, or whose bone is cleaned up, is cleaned up when the scheduler's
// step ends (the step under way, else the next one: after its per-frame callbacks and timers, and
// after the scene switch of a frame whose update is over), unless a bone lists it or enters it
// again by then: a game moves a display from one bone to another, or keeps it for the next
// level's armature (perhaps from that level's enter handler, after the last level's cleanup), in
// two calls that the engine cannot tell from a display let go of. The ledger holds the node until
// then. One that a parent holds by then is that parent's to clean up. A director that ends or
// restarts settles what is still owed then, after its scenes' own cleanups.
class OwedCleanups {
public:
    static void owe(bolt::Node* node);
    static void forgive(const bolt::Node* node);
    static bool isOwed(const bolt::Node* node);
};

}  // namespace detail
}  // namespace studio
