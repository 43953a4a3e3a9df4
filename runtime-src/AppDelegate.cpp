/*
 * Starts the native demo and ties the director's animation to the application's life: launching
 * sets the frame interval and runs the first scene, entering the background stops the animation
 * and returning starts it again.
 */
#include "AppDelegate.h"

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/LabelAtlas.h"

namespace mirbolt {

AppDelegate::AppDelegate(DemoReport* report) : _demo(report) {
    bolt::LabelAtlas::installDirectorHooks();
}

bool AppDelegate::onLaunchFinished() {
    bolt::Director* director = bolt::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    // The frame rate, draw calls and vertices at the bottom left.
    director->setDisplayStats(true);
    bolt::Scene* scene = _demo.createOrbitScene();
    // Leaving here keeps a null scene from reaching the director, and the false result tells the
    // caller that the launch failed.
    if (!scene) {
        BOLT_LOG_ERROR("mirbolt: the demo scene could not be made");
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void AppDelegate::onEnterBackground() {
    bolt::Director::getInstance()->stopAnimation();
}

void AppDelegate::onEnterForeground() {
    bolt::Director::getInstance()->startAnimation();
}

void AppDelegate::initGLContextAttrs() {
    bolt::GLContextAttrs attrs;
    // The chained assignment gives all four channels 8 bits, 32 per pixel.
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    bolt::GLView::setGLContextAttrs(attrs);
}

}  // namespace mirbolt
