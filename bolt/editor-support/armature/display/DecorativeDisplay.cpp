#include "bolt/editor-support/armature/display/DecorativeDisplay.h"

#include <atomic>
#include <new>

#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/ColliderDetector.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

namespace decorative_display_detail {

std::atomic<uint32_t> detectorChanges{1};

// Retain first: the new object may be one that only the old one keeps alive.
template <class T>
void replaceRetained(T*& field, T* object) {
    if (field == object) return;
    if (object) object->retain();
    T* old = field;
    field = object;
    if (old) old->release();
}

}  // namespace decorative_display_detail

DecorativeDisplay* DecorativeDisplay::create() {
    auto* entry = new (std::nothrow) DecorativeDisplay();
    return detail::autoreleaseInitialised(entry, entry && entry->init());
}

DecorativeDisplay::~DecorativeDisplay() {
    if (_displayData) _displayData->release();
    bolt::HoldLinks::replace(this, _display, static_cast<bolt::Node*>(nullptr),
                             bolt::HoldLinks::Link::Contains);
    if (_colliderDetector) _colliderDetector->release();
}

// The hold is listed, as the display manager's on its entries and the bone's on its manager: a
// display that contains the bone (its armature, an ancestor of it) would draw itself.
void DecorativeDisplay::setDisplay(bolt::Node* display) {
    if (display == _display) return;
    bolt::HoldLinks::take(this, _display, display, bolt::HoldLinks::Link::Contains,
                          "DecorativeDisplay::setDisplay");
}

void DecorativeDisplay::setDisplayData(DisplayData* displayData) {
    decorative_display_detail::replaceRetained(_displayData, displayData);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    decorative_display_detail::replaceRetained(_colliderDetector, detector);
    uint32_t next = decorative_display_detail::detectorChanges.load(std::memory_order_relaxed) + 1;
    if (next == 0) next = 1;
    decorative_display_detail::detectorChanges.store(next, std::memory_order_relaxed);
}

uint32_t DecorativeDisplay::detectorChanges() {
    return decorative_display_detail::detectorChanges.load(std::memory_order_relaxed);
}

}  // namespace studio
