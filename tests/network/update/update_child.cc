// Runs one update the way the game does, in a process of its own: the interrupted-update test kills
// it in the middle of a download and then finishes the update in the test process.
// Usage: bolt_update_child SHIPPED_MANIFEST STORAGE_FOLDER
// Exit status: 0 when the update finished, 1 when it failed, 2 for a bad command line or time-out.

#include <chrono>
#include <cstdio>
#include <thread>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/network/update/AssetsManagerEx.h"
#include "bolt/network/update/EventAssetsManagerEx.h"
#include "bolt/network/update/EventListenerAssetsManagerEx.h"

int main(int argc, char** argv) {
    using bolt::extension::AssetsManagerEx;
    using bolt::extension::EventAssetsManagerEx;
    using bolt::extension::EventListenerAssetsManagerEx;
    using Code = EventAssetsManagerEx::EventCode;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SHIPPED_MANIFEST STORAGE_FOLDER\n", argv[0]);
        return 2;
    }

    // The director enables its dispatcher when its frame loop starts; this program has none.
    bolt::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    AssetsManagerEx* manager = AssetsManagerEx::create(argv[1], argv[2]);
    manager->retain();
    int result = -1;
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&result](EventAssetsManagerEx* event) {
        switch (static_cast<Code>(event->getEventCode())) {
            case Code::UpdateFinished:
            case Code::AlreadyUpToDate:
                result = 0;
                break;
            case Code::UpdateFailed:
            case Code::NoLocalManifest:
            case Code::ManifestDownloadFailed:
            case Code::ManifestParseFailed:
                result = 1;
                break;
            default:
                break;
        }
    });
    bolt::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    manager->update();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result < 0 && std::chrono::steady_clock::now() < deadline) {
        bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bolt::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
    return result < 0 ? 2 : result;
}
