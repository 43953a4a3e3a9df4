#pragma once

#include <cstddef>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"

namespace bolt {

class Node;

// The strong links between engine objects other than a parent's hold on its children: a node's
// user object, a transition's scenes, a clipping node's stencil, an armature's animation... A
// cycle of references is never freed, and with these links a script can close one in steps that
// each look harmless: an object made a node's user object, and the node later added below that
// object. Every such link is listed here, holder -> held, from the moment it is taken until it is
// dropped (a holder drops its links at the latest when it dies), so that one walk answers, before
// any new hold is taken, whether it would close a cycle.
class HoldLinks {
public:
    // How many objects one walk visits at most. Real trees and chains of links are far smaller;
    // a walk that reaches the limit answers that no cycle was found.
    static constexpr std::size_t kMaxVisits = 4096;

    // Lists a link the holder has just taken. A holder that holds the same object through two
    // links lists it twice; each remove unlists one.
    static void add(const Ref* holder, const Ref* held);
    // Unlists one link listed by add. Called before the held object is released: its release may
    // run code that walks the links.
    static void remove(const Ref* holder, const Ref* held);

    // Whether candidate already holds holder, so that holder taking candidate would close a cycle:
    // candidate is holder itself, or is reached from holder by walking up, a node to its parent
    // (which holds it as a child) and any object to every listed holder of it. With nothing
    // listed this is the walk up the parent chain alone.
    static bool wouldHoldItself(const Node* holder, const Ref* candidate);
    static bool wouldHoldItself(const Ref* holder, const Ref* candidate);

    // Points a retained slot of holder at target: target retained and listed, the object the slot
    // held unlisted and then released. The caller has asked wouldHoldItself first.
    template <class T, class U>
    static void replace(const Ref* holder, T*& slot, U* target) {
        T* const next = target;
        if (next == slot) return;
        if (next) {
            next->retain();
            add(holder, next);
        }
        T* const old = slot;
        slot = next;
        if (old) {
            remove(holder, old);
            old->release();
        }
    }
    template <class T, class U>
    static void replace(const Ref* holder, RefPtr<T>& slot, U* target) {
        T* const next = target;
        if (next == slot.get()) return;
        if (next) add(holder, next);
        if (T* old = slot.get()) remove(holder, old);
        slot = next;  // the new object is retained before the old one is released
    }

    // A setter's whole hold: as replace, unless target already holds holder; then the refusal is
    // logged as "<who>: <what> holds this node (...)", the slot keeps what it held, and the answer
    // is false.
    template <class Slot, class U>
    static bool take(const Ref* holder, Slot& slot, U* target, const char* who, const char* what) {
        if (target && wouldHoldItself(holder, target)) {
            logRefusal(who, what);
            return false;
        }
        replace(holder, slot, target);
        return true;
    }

    // How many links are listed; for tests, which check that what they built lists nothing once
    // it is gone.
    static std::size_t linkCount();

private:
    static void logRefusal(const char* who, const char* what);
};

}  // namespace bolt
