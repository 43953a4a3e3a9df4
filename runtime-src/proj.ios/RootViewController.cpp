/*
 * Connects the GL view and the platform's rotation and sign-in events to the engine and
 * SDKGameManager; the controller itself keeps only the view pointer, and the orientation rule is
 * read from LaunchConfig at each call.
 */
#include "RootViewController.h"

#include "LaunchConfig.h"
#include "SDKGameManager.h"
#include "bolt/director/Director.h"
#include "bolt/platform/ios/Application.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"

RootViewController::RootViewController() = default;

void RootViewController::setView(bolt::BTEAGLView* view) {
    _view = view;
    sim::ViewController::setView(view ? &view->surfaceView() : nullptr);
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(sim::InterfaceOrientation orientation) const {
    const int value = static_cast<int>(orientation);
    if (mirbolt::LaunchConfig::getInstance()->isLandscape()) return value == 3 || value == 4;
    return value == 1 || value == 2;
}

bool RootViewController::statusBarHiddenOnModel(const std::string& model) {
    return !(model == "iPhone10,3" || model == "iPhone10,6");
}

void RootViewController::didRotateFromInterfaceOrientation(sim::InterfaceOrientation) {
    bolt::GLView* glView = bolt::Director::getInstance()->getOpenGLView();
    if (glView && glView->getEAGLView()) {
        if (bolt::Application* application = bolt::Application::getInstance()) application->reservedNoOp();
    }
}

void RootViewController::signInFinished(const std::string& idToken, const std::string& error) {
    const bool failed = !error.empty();
    // A failure still sends a string value, the empty one, because gpLoginCallback returns early
    // on a nil token. That way a registered handler hears retCode 1; on success it gets 0 and the
    // token.
    SDKGameManager::gpLoginCallback(failed ? 1 : 0,
                                    sim::NativeValue::fromString(failed ? std::string() : idToken));
}
