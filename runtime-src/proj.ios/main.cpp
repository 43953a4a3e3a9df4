// The program entry. The one application object is made before `main` runs; `main` reads the
// command line, then hands the process to the platform's application loop with "AppController" as
// the application delegate, which launches the game. At the end of the run it reports what ran and
// saves the last frame.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "ClientSession.h"
#include "Options.h"
#include "OutputFile.h"
#include "Screenshot.h"
#include "bolt/3d/geometry/Frustum.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/text-and-drawing/LabelAtlas.h"
#include "sim/AllocatorSettings.h"
#include "sim/AudioOutput.h"
#include "sim/CommandLine.h"
#include "sim/Paths.h"
#include "sim/UIApplication.h"

namespace {

// The process's application object, made by static initialisation.
AppDelegate sharedApplication;

// The engine's libraries reach each other through the director's tables; they go in before the
// director is made.
void installDirectorTables() {
    bolt::Renderer::installDirectorHooks();
    bolt::TextureCache::installDirectorHooks();
    bolt::ActionManager::installDirectorHooks();
    bolt::GLView::installDirectorHooks();
    bolt::installSceneGraphHooks();
    bolt::installPhysicsSceneHooks();
    bolt::LabelAtlas::installDirectorHooks();
    bolt::Frustum::installCameraHooks();
}

// The folders and files the run will use, checked before anything starts so that a mistake is
// reported at once. False, with `error` set, when one is unusable.
bool checkPaths(const std::string& screenshotPath, std::string& error) {
    const std::string bundle = sim::Paths::bundle();
    struct stat info {};
    if (::stat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "the bundle folder " + bundle + " does not exist";
        return false;
    }
    mirbolt::ScreenshotFormat format = mirbolt::ScreenshotFormat::Png;
    if (!mirbolt::checkScreenshotPath(screenshotPath, format, error)) return false;
    bolt::printLog("mirbolt: the last frame will be saved as %s to %s", mirbolt::formatName(format),
                   screenshotPath.c_str());
    return true;
}

void reportFailedLaunch(const AppDelegate::LaunchOutcome& outcome) {
    if (!outcome.ran) return;
    if (outcome.failed) {
        BOLT_LOG_ERROR("mirbolt: launch failed: %s: %s", AppDelegate::kFirstScript, outcome.error.c_str());
    } else if (!outcome.started) {
        BOLT_LOG_ERROR("mirbolt: %s answered %d, so the launch stopped: no frame loop was started",
                       AppDelegate::kFirstScript, outcome.returned);
    }
}

}  // namespace

int main(int argc, char** argv) {
    sim::applyAllocatorSettings();
    auto commandLine = sim::applyCommandLine(argc, argv);
    if (!commandLine.ok) {
        BOLT_LOG_ERROR("mirbolt: %s", commandLine.error.c_str());
        return 2;
    }
    // The file utilities resolve a relative bundle folder against itself: the bundle is made absolute.
    {
        const std::string bundle = sim::Paths::bundle();
        char* absolute = bundle.empty() || bundle[0] == '/' ? nullptr : ::realpath(bundle.c_str(), nullptr);
        if (absolute) {
            sim::Paths::setBundle(absolute);
            std::free(absolute);
        }
    }
    mirbolt::Options options;
    std::string error;
    if (!mirbolt::parseOptions(commandLine.rest, options, error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        std::fprintf(stderr, "%s", mirbolt::kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s", mirbolt::kUsage);
        return 0;
    }
    const std::string documents = sim::Paths::documents();
    if (!documents.empty()) {
        const char* fromEnvironment = std::getenv("MIRBOLT_DOCUMENTS");
        const std::string what = commandLine.documentsGiven            ? "--documents"
                                 : fromEnvironment && *fromEnvironment ? "MIRBOLT_DOCUMENTS"
                                                                       : "the Documents folder";
        if (!mirbolt::checkDocumentsFolder(documents, what, error)) {
            BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
            return 2;
        }
    }
    std::string screenshotPath = options.screenshot;
    if (screenshotPath.empty()) {
        // Without a Documents folder the bare name would land wherever the program was started.
        if (documents.empty()) {
            BOLT_LOG_ERROR(
                "mirbolt: there is no Documents folder for the last frame; give --documents=DIR or "
                "--screenshot FILE");
            return 2;
        }
        screenshotPath = documents + "mirbolt-last-frame.png";
    }
    if (!checkPaths(screenshotPath, error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        return 2;
    }
    // Before anything starts OpenAL, which chooses its backend once. The mix is checked as the
    // screenshot is, and its recording starts at once: a name that cannot be written fails now,
    // and a run that plays nothing still leaves a file of silence as long as the run.
    if ((!options.audioWav.empty() && !mirbolt::checkOutputFile(options.audioWav, "the audio mix", error)) ||
        !sim::AudioOutput::configure(options.audioWav, error) || !sim::AudioOutput::startWave(error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        return 2;
    }
    bolt::printLog("mirbolt: sound goes to the %s%s%s",
                   sim::AudioOutput::backendName(sim::AudioOutput::backend()),
                   options.audioWav.empty() ? "" : " ", options.audioWav.c_str());

    bolt::AutoreleasePoolManager::getInstance();
    mirbolt::ClientSession session(options, screenshotPath);
    session.prepare();
    installDirectorTables();
    AppController::registerClass();
    const int status = sim::UIApplication::shared().runMain("AppController");
    const auto* controller = static_cast<AppController*>(sim::UIApplication::shared().delegate());
    int exitStatus = status;
    if (controller && controller->launched()) {
        exitStatus = session.finish();
    } else {
        reportFailedLaunch(sharedApplication.launchOutcome());
        if (bolt::Director::getInstance()->getOpenGLView()) session.finishFailedLaunch();
        if (exitStatus == 0) exitStatus = 1;
    }
    // After the director's end, whose scenes may still have stopped their sounds: the native
    // services' open work, then the sound devices.
    AppDelegate::endNativeServices();
    AppDelegate::endAudio();
    if (!sim::AudioOutput::finishWave(error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        if (exitStatus == 0) exitStatus = 1;
    }
    sim::UIApplication::shared().reset();
    return exitStatus;
}
