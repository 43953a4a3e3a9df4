/*
 * Builds ready-made layouts that differ only in the arrangement type they set on themselves. Each
 * create allocates without throwing, runs init or initWithSize, and passes the object with the
 * outcome to one shared helper. Initialisation runs the base Layout first, then sets the type,
 * then the size if one was given.
 */
#include "bolt/ui/layouts/LayoutBoxes.h"

#include <new>

namespace bolt {
namespace ui {
namespace {

// Returns an initialised box autoreleased, so a caller that wants to keep it must retain it. A
// failed box is deleted and null returned; deleting null after a failed allocation does nothing.
template <typename Box>
Box* finish(Box* box, bool ok) {
    if (box && ok) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

}  // namespace

HBox* HBox::create() {
    HBox* box = new (std::nothrow) HBox();
    // The null test comes first, so init is not called when allocation failed.
    return finish(box, box && box->init());
}

HBox* HBox::create(const Size& size) {
    HBox* box = new (std::nothrow) HBox();
    return finish(box, box && box->initWithSize(size));
}

bool HBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(ArrangeKind::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

VBox* VBox::create() {
    VBox* box = new (std::nothrow) VBox();
    return finish(box, box && box->init());
}

VBox* VBox::create(const Size& size) {
    VBox* box = new (std::nothrow) VBox();
    return finish(box, box && box->initWithSize(size));
}

bool VBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(ArrangeKind::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

RelativeBox* RelativeBox::create() {
    RelativeBox* box = new (std::nothrow) RelativeBox();
    return finish(box, box && box->init());
}

RelativeBox* RelativeBox::create(const Size& size) {
    RelativeBox* box = new (std::nothrow) RelativeBox();
    return finish(box, box && box->initWithSize(size));
}

bool RelativeBox::init() {
    if (!Layout::init()) return false;
    setLayoutType(ArrangeKind::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size) {
    if (!init()) return false;
    setContentSize(size);
    return true;
}

}  // namespace ui
}  // namespace bolt
