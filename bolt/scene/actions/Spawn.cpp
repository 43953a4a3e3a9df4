/*
 * Runs two actions side by side under one duration, the longer of the two. Pairing wraps the
 * shorter action in a Sequence with a DelayTime, so both members can be handed the same progress
 * t. Start, update and stop go to the first member and then to the second, and an instant member
 * that has fired is skipped until the next start. Clone and reverse build a new pair from the
 * padded members.
 */
#include "bolt/scene/actions/Spawn.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Sequence.h"

namespace bolt {

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        printLog("Spawn: cannot pair a null action");
        return nullptr;
    }
    auto* spawn = new (std::nothrow) Spawn();
    if (!spawn) return nullptr;
    // A failed init leaves the spawn outside the autorelease pool, so it is deleted by hand.
    if (!spawn->initWithTwoActions(one, two)) {
        delete spawn;
        return nullptr;
    }
    spawn->autorelease();
    return spawn;
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty() || !actions[0]) return nullptr;
    if (actions.size() == 1 || !actions[1]) return createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* chain = actions[0];
    for (std::size_t i = 1; i < actions.size() && actions[i]; ++i) {
        chain = createWithTwoActions(chain, actions[i]);
        if (!chain) return nullptr;
    }
    // The second entry is not null here, so the loop ran at least once and chain is a Spawn.
    return static_cast<Spawn*>(chain);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        printLog("Spawn: cannot pair a null action");
        return false;
    }
    if (wouldRunInsideItself(this, one, "Spawn::initWithTwoActions") ||
        wouldRunInsideItself(this, two, "Spawn::initWithTwoActions"))
        return false;
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    initWithDuration(d1 > d2 ? d1 : d2);
    // With 3 and 1 seconds, the second member becomes (two, delay 2) and also lasts 3. Equal
    // lengths need no padding.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    if (!one || !two) return false;
    // Made again: the actions it held go, once the new ones are held.
    one->retain();
    two->retain();
    if (_one) _one->release();
    if (_two) _two->release();
    _one = one;
    _two = two;
    // Tested after padding: an instant action wrapped in a Sequence no longer counts as instant
    // and gets each update.
    _oneInstant = dynamic_cast<ActionInstant*>(one) != nullptr;
    _twoInstant = dynamic_cast<ActionInstant*>(two) != nullptr;
    return true;
}

Spawn::~Spawn() {
    if (_one) _one->release();
    if (_two) _two->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _oneFired = false;
    _twoFired = false;
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // The first action can call out and take this spawn away: it holds itself, and stops once
    // nothing else does.
    RefPtr<Spawn> self(this);
    if (_one && !(_oneInstant && _oneFired)) {
        // Set before the call, so a nested update from inside the action cannot fire an instant
        // member again.
        _oneFired = true;
        _one->update(t);
        if (self.isLastReference()) return;
    }
    if (_two && !(_twoInstant && _twoFired)) {
        _twoFired = true;
        _two->update(t);
    }
}

Spawn* Spawn::clone() const {
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    // Sequence::reverse swaps its pair, so a padded member waits first and then plays backwards at
    // the end.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::appendInnerActions(std::vector<Action*>* actions) const {
    if (_one) actions->push_back(_one);
    if (_two) actions->push_back(_two);
}

}  // namespace bolt
