/*
 * Connects the director to GLView through a table of functions, each forwarding to a method of the
 * view it is given. The lambdas capture nothing, so the table is tied to no particular view and
 * can be installed again for each new one.
 */
#include "bolt/director/DirectorHooks.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"

namespace bolt {

void GLView::installDirectorHooks() {
    GLViewHooks hooks;
    hooks.retain = [](GLView* view) { view->retain(); };
    hooks.release = [](GLView* view) { view->release(); };
    hooks.end = [](GLView* view) { view->end(); };
    hooks.swapBuffers = [](GLView* view) { view->swapBuffers(); };
    hooks.pollEvents = [](GLView* view) { view->pollInputEventsForwarder(); };
    hooks.getDesignResolutionSize = [](const GLView* view) { return view->getDesignResolutionSize(); };
    hooks.setViewPortInPoints = [](GLView* view, float x, float y, float w, float h) {
        view->setViewPortInPoints(x, y, w, h);
    };
    hooks.getVisibleSize = [](const GLView* view) { return view->getVisibleSize(); };
    hooks.getVisibleOrigin = [](const GLView* view) { return view->getVisibleOrigin(); };
    // Writes owned on every path: without a native view the surface is null and owned is false.
    hooks.glSurface = [](const GLView* view, bool* owned) -> sim::GLSurface* {
        const BTEAGLView* native = view->getEAGLView();
        *owned = native && native->ownsContext();
        return native ? native->context() : nullptr;
    };
    installGLViewHooks(hooks);
}

}  // namespace bolt
