#include "bolt/scene/actions/Sequence.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"

namespace bolt {

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        printLog("Sequence: cannot pair a null action");
        return nullptr;
    }
    auto* sequence = new (std::nothrow) Sequence();
    if (!sequence) return nullptr;
    sequence->initWithTwoActions(first, second);
    sequence->autorelease();
    return sequence;
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty() || !actions[0]) return nullptr;
    if (actions.size() == 1 || !actions[1]) return createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* chain = actions[0];
    for (std::size_t i = 1; i < actions.size() && actions[i]; ++i) {
        chain = createWithTwoActions(chain, actions[i]);
        if (!chain) return nullptr;
    }
    return static_cast<Sequence*>(chain);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        printLog("Sequence: cannot pair a null action");
        return false;
    }
    if (wouldRunInsideItself(this, first, "Sequence::initWithTwoActions") ||
        wouldRunInsideItself(this, second, "Sequence::initWithTwoActions"))
        return false;
    initWithDuration(first->getDuration() + second->getDuration());
    // Made again: the actions it held go, once the new ones are held.
    first->retain();
    second->retain();
    for (FiniteTimeAction* old : _actions) {
        if (old) old->release();
    }
    _actions[0] = first;
    _actions[1] = second;
    _last = -1;
    return true;
}

Sequence::~Sequence() {
    if (_actions[0]) _actions[0]->release();
    if (_actions[1]) _actions[1]->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    if (_last != -1) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // An inner action can call out (a function call's handler) and take this sequence away, when
    // a script steps it or stops it from inside: it holds itself, and stops once nothing else does.
    RefPtr<Sequence> self(this);
    int found;
    float newT;
    if (t < _split) {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Running backwards from the second action into the first.
            _actions[1]->update(0.0f);
            if (self.isLastReference()) return;
            _actions[1]->stop();
        }
    } else {
        found = 1;
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first action was jumped over entirely: it still runs start, end and stop.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            if (self.isLastReference()) return;
            _actions[0]->stop();
        } else if (_last == 0) {
            _actions[0]->update(1.0f);
            if (self.isLastReference()) return;
            _actions[0]->stop();
        }
    }
    if (self.isLastReference()) return;
    if (found == _last && _actions[found]->isDone()) return;
    if (found != _last) _actions[found]->startWithTarget(_target);
    _last = found;
    _actions[found]->update(newT);
}

Sequence* Sequence::clone() const {
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::appendInnerActions(std::vector<Action*>* actions) const {
    for (FiniteTimeAction* action : _actions) {
        if (action) actions->push_back(action);
    }
}

}  // namespace bolt
