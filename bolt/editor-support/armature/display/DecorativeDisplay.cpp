#include "bolt/editor-support/armature/display/DecorativeDisplay.h"

#include "bolt/editor-support/armature/display/ColliderDetector.h"

namespace studio {

DecorativeDisplay* DecorativeDisplay::create() {
    auto* entry = new DecorativeDisplay();
    if (!entry->init()) {
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

DecorativeDisplay::DecorativeDisplay() = default;

DecorativeDisplay::~DecorativeDisplay() {
    if (_displayData) _displayData->release();
    if (_display) _display->release();
    if (_colliderDetector) _colliderDetector->release();
}

bool DecorativeDisplay::init() { return true; }

void DecorativeDisplay::setDisplay(bolt::Node* display) {
    if (display == _display) return;
    if (display) display->retain();
    if (_display) _display->release();
    _display = display;
}

bolt::Node* DecorativeDisplay::getDisplay() const { return _display; }

void DecorativeDisplay::setDisplayData(DisplayData* displayData) {
    if (displayData == _displayData) return;
    if (displayData) displayData->retain();
    if (_displayData) _displayData->release();
    _displayData = displayData;
}

DisplayData* DecorativeDisplay::getDisplayData() const { return _displayData; }

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    if (detector == _colliderDetector) return;
    if (detector) detector->retain();
    if (_colliderDetector) _colliderDetector->release();
    _colliderDetector = detector;
}

ColliderDetector* DecorativeDisplay::getColliderDetector() const { return _colliderDetector; }

}  // namespace studio
