// The client program. The application shell and the script host come later; until then this runs
// the engine's frame machinery on the display-link clock: the scheduler's per-frame callbacks and
// timers, work handed over from another thread, and the autorelease pool drained after every frame.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bolt/director/Scheduler.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "sim/Clock.h"
#include "sim/CommandLine.h"
#include "sim/Paths.h"
#include "sim/RunLoop.h"

namespace mirbolt {

struct Options {
    int frames = 120;
    bool virtualClock = false;
};

bool parseOptions(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--frames" || a.rfind("--frames=", 0) == 0)) {
            std::string v = a == "--frames" ? (i + 1 < args.size() ? args[++i] : "") : a.substr(9);
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n <= 0 || n > 1000000) {
                std::fprintf(stderr, "mirbolt: --frames needs a positive number\n");
                return false;
            }
            options.frames = static_cast<int>(n);
            options.virtualClock = true;
        } else if (a == "--help") {
            std::printf("usage: mirbolt [--frames N] [--bundle=DIR] [--documents=DIR] [device flags]\n");
            std::exit(0);
        } else {
            std::fprintf(stderr, "mirbolt: unknown argument %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// A per-frame step and a timer on one target, as nodes will have.
class Heartbeat : public bolt::Ref {
public:
    void update(float dt) {
        ++frames;
        elapsed += dt;
    }
    void tick(float) { ++ticks; }
    int frames = 0;
    int ticks = 0;
    double elapsed = 0;
};

}  // namespace mirbolt

int main(int argc, char** argv) {
    auto cl = sim::applyCommandLine(argc, argv);
    if (!cl.ok) {
        std::fprintf(stderr, "mirbolt: %s\n", cl.error.c_str());
        return 2;
    }
    mirbolt::Options options;
    if (!mirbolt::parseOptions(cl.rest, options)) return 2;

    sim::VirtualClock virtualClock;
    if (options.virtualClock) sim::setCurrentClock(&virtualClock);

    auto* scheduler = new bolt::Scheduler();
    auto* heartbeat = new mirbolt::Heartbeat();
    scheduler->scheduleUpdate(heartbeat, 0, false);
    scheduler->scheduleMemberCallback(static_cast<bolt::SEL_SCHEDULE>(&mirbolt::Heartbeat::tick), heartbeat, 0.5f,
                                      false);

    // Work from another thread reaches the main thread only through the scheduler's queue.
    std::atomic<int> handedOver{0};
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) scheduler->queueMainThreadTask([&handedOver] { ++handedOver; });
    });
    worker.join();

    sim::RunLoop& loop = sim::RunLoop::main();
    double last = sim::currentClock().now();
    int drawn = 0;
    loop.addTimer(1.0 / 60, [&] {
        const double now = sim::currentClock().now();
        scheduler->runFrame(static_cast<float>(now - last));
        last = now;
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (++drawn >= options.frames) loop.stop();
    });
    loop.run();

    bolt::printLog("mirbolt: ran %d frames on the %s clock (%.2f s of frame time): %d per-frame updates, "
                   "%d half-second timer firings, %d tasks handed over from a worker thread",
                   drawn, options.virtualClock ? "virtual" : "real", heartbeat->elapsed, heartbeat->frames,
                   heartbeat->ticks, handedOver.load());
    bolt::printLog("mirbolt: bundle %s, documents %s", sim::Paths::bundle().c_str(), sim::Paths::documents().c_str());

    scheduler->unscheduleTarget(heartbeat);
    heartbeat->release();
    scheduler->release();
    bolt::AutoreleasePoolManager::destroyInstance();
    sim::setCurrentClock(nullptr);
    return drawn == options.frames ? 0 : 1;
}
