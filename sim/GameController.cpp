/*
 * Keeps one process-wide list of observers and one of connected controllers, and tells the
 * observers registered under a notification's name when a controller comes or goes. Both post
 * helpers lead to post(), which updates the connected list and copies the matching entries under
 * one lock, then calls them with the lock released. An observer that asks controllers() therefore
 * already sees the change it is told about.
 */
#include "sim/GameController.h"

#include <algorithm>
#include <memory>

namespace sim {

GameControllers& GameControllers::shared() {
    static GameControllers controllers;
    return controllers;
}

int GameControllers::addObserver(const std::string& name, Observer observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    const int id = _nextId++;
    // The copies post() takes share this one function object, so an observer that removes itself
    // while running does not destroy the function under its own feet.
    _observers.push_back({id, name, std::make_shared<Observer>(std::move(observer))});
    return id;
}

void GameControllers::removeObserver(int id) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [id](const Entry& entry) { return entry.id == id; }),
                     _observers.end());
}

bool GameControllers::isObserving(int id) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_observers.begin(), _observers.end(),
                       [id](const Entry& entry) { return entry.id == id; });
}

void GameControllers::postDidConnect(GCController* controller) {
    post(GCControllerDidConnectNotification, controller);
}

void GameControllers::postDidDisconnect(GCController* controller) {
    post(GCControllerDidDisconnectNotification, controller);
}

void GameControllers::post(const std::string& name, GCController* controller) {
    std::vector<Entry> observers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (name == GCControllerDidConnectNotification) {
            // A repeated connect leaves the list as it is, but the observers are still told.
            if (std::find(_connected.begin(), _connected.end(), controller) == _connected.end())
                _connected.push_back(controller);
        } else if (name == GCControllerDidDisconnectNotification) {
            _connected.erase(std::remove(_connected.begin(), _connected.end(), controller), _connected.end());
        }
        for (const Entry& entry : _observers)
            if (entry.name == name) observers.push_back(entry);
    }
    for (const Entry& entry : observers) {
        // The lock is taken again for each entry, which catches removals by earlier observers. An
        // empty std::function would throw if called, hence the second test.
        if (isObserving(entry.id) && *entry.observer) (*entry.observer)(controller);
    }
}

std::vector<GCController*> GameControllers::controllers() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _connected;
}

}  // namespace sim
