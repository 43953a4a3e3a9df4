#pragma once

#include <cstddef>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"

namespace bolt {

class Node;

// The strong links between engine objects other than a parent's hold on its children: a node's
// user object, a transition's scenes, a clipping node's stencil, an armature's animation... Every
// such link is listed here, holder -> held, from the moment it is taken until it is dropped (a
// holder drops its links at the latest when it dies), so that one walk answers, before any new
// hold is taken, what it would close.
//
// Two kinds of cycle come of these links. An object that contains itself (a node below its own
// stencil, a page view among its pages' children) is walked for ever by whatever draws, enters or
// runs it: that link is refused. A cycle that goes through a link that only keeps its object alive
// (a button whose user object is the panel it sits in) harms no walk; a game may want it, so it is
// taken, with a warning that the objects in it are not freed until the script breaks one link.
class HoldLinks {
public:
    // How many objects one walk goes on from at most, beyond the parent chain of the holder (a
    // tree, always climbed to its top, at no cost against the limit); only objects that lead
    // somewhere new count, so thousands of grids drawing one target, or of nodes sharing one user
    // object, cost one each. The walk goes only where listed links lead: up to the objects that
    // hold the holder, through links and their parent chains, which in a real game are a handful
    // even in a scene of tens of thousands of nodes. Where that is too much, the same question is
    // asked the other way, down from the candidate through its children and what it holds, with the
    // same limit. When neither walk finishes the answer says so (Unchecked, CycleUnchecked): a link
    // that contains is then refused, never let through unchecked, and one that keeps is taken; the
    // warnings say that the check could not finish, never that something was found.
    static constexpr std::size_t kMaxVisits = 4096;

    // What a link does with the object it holds.
    enum class Link {
        // The holder's own walks go into the object: it draws, enters, updates, clones or runs it
        // as a part of itself (a page, a stencil, a display, an inner action). A parent's hold on
        // its children is of this kind too.
        Contains,
        // The holder only keeps the object alive (a user object, an action's forced target, a
        // reader's owner): nothing walks from the holder into it.
        Keeps,
    };

    // What a new link from a holder to a candidate would close.
    enum class Closes {
        Nothing,
        // The candidate holds the holder already, through at least one link that only keeps: a
        // cycle of references, freed only once the script breaks one of its links.
        Cycle,
        // The candidate is the holder, or contains it through children and links that contain:
        // through a link that contains, the holder would contain itself.
        Containment,
        // Neither walk could finish within the limit: a containment was not ruled out.
        Unchecked,
        // Neither walk could finish, and one of them ruled a containment out: only a cycle may be
        // left.
        CycleUnchecked,
    };

    // Lists a link the holder has just taken. A holder that holds the same object through two
    // links lists it twice; each remove unlists one of that kind.
    static void add(const Ref* holder, const Ref* held, Link link);
    // Unlists one link listed by add. Called before the held object is released: its release may
    // run code that walks the links.
    static void remove(const Ref* holder, const Ref* held, Link link);

    // What holder taking candidate would close, found by walking up from holder: a node to its
    // parent (which contains it) and any object to every listed holder of it. With nothing listed
    // this is the climb of the parent chain alone. Past the limit, an unchecked answer (kMaxVisits).
    static Closes closes(const Ref* holder, const Ref* candidate);
    // The same for a node, without finding out again that it is one (every addChild asks).
    static Closes closes(const Node* holder, const Ref* candidate);

    // Whether holder may take a link of this kind to candidate: a link that contains is refused
    // where the holder would contain itself, or where that could not be ruled out (a warning says
    // which, the answer is false); a link that closes a cycle is taken, and a warning names both
    // objects; one whose check could not finish is taken with a warning that says so. who is the
    // caller, as "Class::method".
    static bool mayTake(const Ref* holder, const Ref* candidate, Link link, const char* who);
    // Whether a link that contains is refused for this answer: a containment found or not ruled out.
    static bool refuses(Closes closed);
    // For a holder that shows candidate as a child, which warns of cycles itself: true, with the
    // warning, where the link would contain (or could not be checked). The warning names `named`
    // in place of the holder when given.
    static bool refuseContainment(const Ref* holder, const Ref* candidate, const char* who,
                                  const Ref* named = nullptr);

    // Points a retained slot of holder at target: target retained and listed, the object the slot
    // held unlisted and then released. The caller has asked mayTake first.
    template <class T, class U>
    static void replace(const Ref* holder, T*& slot, U* target, Link link) {
        T* const next = target;
        if (next == slot) return;
        if (next) {
            next->retain();
            add(holder, next, link);
        }
        T* const old = slot;
        slot = next;
        if (old) {
            remove(holder, old, link);
            old->release();
        }
    }
    template <class T, class U>
    static void replace(const Ref* holder, RefPtr<T>& slot, U* target, Link link) {
        T* const next = target;
        if (next == slot.get()) return;
        if (next) add(holder, next, link);
        if (T* old = slot.get()) remove(holder, old, link);
        slot = next;  // the new object is retained before the old one is released
    }

    // A setter's whole hold: mayTake, then replace. False when the link was refused; the slot then
    // keeps what it held.
    template <class Slot, class U>
    static bool take(const Ref* holder, Slot& slot, U* target, Link link, const char* who) {
        if (target && !mayTake(holder, target, link, who)) return false;
        replace(holder, slot, target, link);
        return true;
    }

    // The warnings mayTake writes, for callers whose refusal or hold is shaped otherwise: of a link
    // refused for this answer (refuses), of a link taken with this answer (nothing for Nothing).
    static void warnRefused(const char* who, const Ref* holder, const Ref* candidate, Closes closed);
    static void warnTaken(const char* who, const Ref* holder, const Ref* candidate, Closes closed);
    static void warnContainment(const char* who, const Ref* holder, const Ref* candidate);
    static void warnCycle(const char* who, const Ref* holder, const Ref* held);

    // How a warning names an object: its class and its id, and a node's name when it has one, as
    // Sprite #42 "button".
    static std::string describe(const Ref* object);

    // How many links are listed; for tests, which check that what they built lists nothing once
    // it is gone.
    static std::size_t linkCount();

private:
    // holderNode is holder when it is a node, else null.
    static Closes closesFrom(const Ref* holder, const Node* holderNode, const Ref* candidate);
};

}  // namespace bolt
