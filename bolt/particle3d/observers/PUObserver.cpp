/*
 * Implements the cycle that the observers share. preUpdate decides once per update whether the
 * interval is due, then updateParticle filters by particle kind and testAndHandle checks the gates
 * before it asks for the condition. When the condition holds, runEventHandlers calls the handlers
 * in the order they were added and records that they ran, which can close the gate until the next
 * start.
 */
#include "bolt/particle3d/observers/PUObserver.h"

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"

namespace bolt {

PUObserver::~PUObserver() {
    releaseEventHandlers();
}

void PUObserver::setEnabled(bool enabled) {
    _enabled = enabled;
    // Only the first value is kept for restarts, so a handler that switches the observer off later
    // does not change how it starts next time.
    if (!_enabledAtStartCaptured) {
        _enabledAtStart = enabled;
        _enabledAtStartCaptured = true;
    }
}

void PUObserver::onSystemStart() {
    _eventHandlersExecuted = false;
    _intervalDue = true;
    // If setEnabled was never called, this call itself captures the default, true; a later
    // setEnabled(false) then lasts only until the next start.
    setEnabled(_enabledAtStart);
}

void PUObserver::onRescaled(const Vec3& scale) {
    _scale = scale;
    for (PUEventHandler* handler : _eventHandlers) {
        handler->onRescaled(scale);
    }
}

void PUObserver::preUpdate(float elapsed) {
    if (!_enabled || !_observeIntervalSet) {
        return;
    }
    // With an interval of 0.05 and updates of 0.02 from a remainder of 0, the remainder goes to
    // -0.02 and is raised to 0.03 (due), then 0.01 (not due), then -0.01, raised to 0.04 (due).
    _intervalRemainder -= elapsed;
    if (_intervalRemainder < 0.0f) {
        _intervalRemainder += _observeInterval;
        _intervalDue = true;
    } else {
        _intervalDue = false;
    }
}

void PUObserver::updateParticle(PUParticle3D* particle, float elapsed, bool firstParticle) {
    if (!_enabled) {
        return;
    }
    if (firstParticle) {
        onFirstParticle(particle, elapsed);
    }
    // With a kind filter set, a null particle is turned away; without one it reaches the
    // condition.
    if (!_particleTypeToObserveSet ||
        (particle != nullptr && static_cast<int>(particle->kind) == _particleTypeToObserve)) {
        testAndHandle(particle, elapsed);
    }
}

void PUObserver::testAndHandle(PUParticle3D* particle, float elapsed) {
    if (!_enabled || !_intervalDue || (_observeUntilEvent && _eventHandlersExecuted)) {
        return;
    }
    if (checkCondition(particle, elapsed)) {
        runEventHandlers(particle, elapsed);
    }
}

void PUObserver::runEventHandlers(PUParticle3D* particle, float elapsed) {
    if (_eventHandlers.empty()) {
        return;
    }
    // A handler must not add or release handlers of this observer while it runs, since that would
    // invalidate this loop's iterators.
    for (PUEventHandler* handler : _eventHandlers) {
        handler->handle(_particleSystem, particle, elapsed);
    }
    // Not reached when there are no handlers, so an empty observer does not use up its "until
    // event" chance.
    _eventHandlersExecuted = true;
}

void PUObserver::copyAttributesTo(PUObserver* observer) {
    observer->_name = _name;
    observer->_particleTypeToObserve = _particleTypeToObserve;
    observer->_particleTypeToObserveSet = _particleTypeToObserveSet;
    observer->_particleSystem = _particleSystem;
    observer->_scale = _scale;
    observer->_observeInterval = _observeInterval;
    observer->_intervalRemainder = _intervalRemainder;
    observer->_observeIntervalSet = _observeIntervalSet;
    observer->_observeUntilEvent = _observeUntilEvent;
    observer->_eventHandlersExecuted = _eventHandlersExecuted;
    observer->_enabled = _enabled;
    observer->_enabledAtStart = _enabledAtStart;
    observer->_enabledAtStartCaptured = _enabledAtStartCaptured;
    PUEventHandlerRegistry* registry = PUEventHandlerRegistry::getInstance();
    for (PUEventHandler* handler : _eventHandlers) {
        PUEventHandler* copy = registry->createEventHandler(handler->getEventHandlerType());
        if (copy == nullptr) {
            continue;
        }
        // The creator gives a new handler its type, so that copies of the copy find their kind too.
        copy->setEventHandlerType(handler->getEventHandlerType());
        handler->copyAttributesTo(copy);
        // Must follow the attribute copy, which left the twin pointing at the source observer;
        // this call points it at the new owner and retains it.
        observer->addEventHandler(copy);
    }
}

void PUObserver::addEventHandler(PUEventHandler* eventHandler) {
    eventHandler->retain();
    _eventHandlers.push_back(eventHandler);
    eventHandler->setObserver(this);
    eventHandler->onRescaled(_scale);
}

void PUObserver::releaseEventHandlers() {
    for (PUEventHandler* handler : _eventHandlers) {
        handler->release();
    }
    _eventHandlers.clear();
}

void PUObserver::setObserveInterval(float interval) {
    _observeInterval = interval;
    _observeIntervalSet = true;
}

void PUObserver::setParticleTypeToObserve(int particleType) {
    _particleTypeToObserve = particleType;
    _particleTypeToObserveSet = true;
}

}  // namespace bolt
