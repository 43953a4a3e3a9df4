/*
 * Links between views, controllers and windows are kept here as plain pointers in both directions,
 * so each change updates both ends. Destructors clear the pointers others hold to the dying
 * object.
 */
#include "sim/Window.h"

#include <algorithm>

#include "sim/SurfaceView.h"

namespace sim {

ViewController::~ViewController() {
    setView(nullptr);
    for (Window* window : UIApplication::shared().windows())
        if (window->_rootViewController == this) window->_rootViewController = nullptr;
}

void ViewController::setView(SurfaceView* view) {
    if (_view == view) return;
    if (_view) _view->_controller = nullptr;
    // A view has one controller: the previous one forgets it, or its destructor would later cut
    // the link made here.
    if (view && view->_controller) view->_controller->_view = nullptr;
    _view = view;
    if (_view) _view->_controller = this;
}

Window::Window(double windowLevel) : _level(windowLevel) {
    UIApplication::shared().addWindow(this);
}

Window::~Window() {
    while (!_subviews.empty()) removeSubview(_subviews.back());
    UIApplication::shared().removeWindow(this);
}

// The view is read now; one given to the controller later is not added by itself.
void Window::setRootViewController(ViewController* controller) {
    if (_rootViewController && _rootViewController->view()) removeSubview(_rootViewController->view());
    _rootViewController = controller;
    SurfaceView* view = controller ? controller->view() : nullptr;
    if (!view) return;
    if (view->_window) view->_window->removeSubview(view);
    _subviews.insert(_subviews.begin(), view);
    view->_window = this;
}

void Window::addSubview(SurfaceView* view) {
    if (!view) return;
    if (view->_window && view->_window != this) view->_window->removeSubview(view);
    // Adding a view already here moves it to the top without a duplicate: A, B, C becomes B, C, A.
    removeSubview(view);
    _subviews.push_back(view);
    view->_window = this;
}

// A null view or one on another window is not found and keeps its links.
void Window::removeSubview(SurfaceView* view) {
    auto found = std::find(_subviews.begin(), _subviews.end(), view);
    if (found == _subviews.end()) return;
    _subviews.erase(found);
    view->_window = nullptr;
}

void Window::makeKeyWindow() {
    UIApplication::shared().setKeyWindow(this);
}

bool Window::isKeyWindow() const {
    return UIApplication::shared().keyWindow() == this;
}

}  // namespace sim
