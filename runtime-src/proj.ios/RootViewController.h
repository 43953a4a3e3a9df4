#pragma once

// The view controller that holds the GL view. It answers the orientation and status-bar questions
// (the orientation rule comes from "config.json" through LaunchConfig) and hands the result of an
// OAuth sign-in to the game manager.

#include <string>

#include "sim/SignInService.h"
#include "sim/UIApplication.h"
#include "sim/Window.h"

namespace bolt {
class BTEAGLView;
}

class RootViewController : public sim::ViewController, public sim::SignInDelegate {
public:
    // initWithNibName:bundle: the base set-up, then the sign-in service's delegate.
    RootViewController();

    // The GL view; its surface view is the controller's view, the one native views are laid on.
    void setView(bolt::BTEAGLView* view);
    bolt::BTEAGLView* view() const { return _view; }

    bool shouldAutorotateToInterfaceOrientation(sim::InterfaceOrientation orientation) const;
    // The portrait-only mask (2).
    int supportedInterfaceOrientations() const { return 2; }
    bool shouldAutorotate() const { return false; }
    bool prefersStatusBarHidden() const { return true; }
    // Whether the status bar is hidden at launch on the device model: shown only on the two models
    // whose notch holds it.
    static bool statusBarHiddenOnModel(const std::string& model);
    void didRotateFromInterfaceOrientation(sim::InterfaceOrientation from);
    // The sign-in service's answer: an empty error and the identity token, or the error.
    void signInFinished(const std::string& idToken, const std::string& error) override;

private:
    bolt::BTEAGLView* _view = nullptr;
};
