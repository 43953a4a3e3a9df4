/*
 * Keeps an overlay attached to at most one surface view, leaving the old one before joining the
 * next and detaching on destruction.
 */
#include "sim/OverlayView.h"

namespace sim {

OverlayView::OverlayView(std::string className) : NativeView(std::move(className)) {}

OverlayView::~OverlayView() {
    removeFromSuperview();
}

void OverlayView::setFrame(const ViewRect& frame) {
    _frame = frame;
    ++_frameAssignments;
}

void OverlayView::addToSurfaceView(SurfaceView& surface) {
    if (_superview == &surface) return;
    removeFromSuperview();
    surface.addSubview(this);
    _superview = &surface;
}

void OverlayView::removeFromSuperview() {
    if (!_superview) return;
    _superview->removeSubview(this);
    _superview = nullptr;
}

OverlayView& OverlayView::addOwnSubview(const std::string& className) {
    // Growing the vector moves only the owning pointers, so references returned earlier stay
    // valid.
    _ownSubviews.push_back(std::make_unique<OverlayView>(className));
    return *_ownSubviews.back();
}

}  // namespace sim
