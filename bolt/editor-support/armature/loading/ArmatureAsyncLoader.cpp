// The asynchronous side of the armature data reader: queuing on the main thread, parsing on the
// task pool's file-loading worker, and handing back one file per frame on the main thread.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/foundation/AsyncTaskPool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"

namespace studio {

// A queued file and the context it is parsed with; the context points at the request.
struct DataReaderHelper::AsyncLoad {
    AsyncLoadRequest request;
    LoadContext context;
};

// What the reader shares with its parse jobs. Every queued file comes back through resultQueue
// exactly once, parsed or (when the pool dropped it unrun) not, so that its caller still hears of it.
struct DataReaderHelper::AsyncJobs {
    std::mutex resultQueueMutex;  // guards the two fields below
    std::condition_variable allParsed;
    std::size_t unparsed = 0;  // handed to the pool and not yet back in resultQueue
    std::deque<std::unique_ptr<AsyncLoad>> resultQueue;
};

class DataReaderHelper::ParseJob {
public:
    ParseJob(std::shared_ptr<AsyncJobs> jobs, std::unique_ptr<AsyncLoad> load)
        : _jobs(std::move(jobs)), _load(std::move(load)) {}
    ParseJob(const ParseJob&) = delete;
    ParseJob& operator=(const ParseJob&) = delete;
    // A job the pool dropped unrun is handed back unparsed.
    ~ParseJob() { handBack(); }

    void run() {
        if (!_load) return;
        AsyncLoadRequest& request = _load->request;
        loadContent(request.fileKind, reinterpret_cast<const unsigned char*>(request.fileContent.data()),
                    request.fileContent.size(), &_load->context);
        // The parsed records are with the manager; the text is not needed any more.
        std::string().swap(request.fileContent);
        handBack();
    }

private:
    void handBack() {
        if (!_load) return;
        {
            std::lock_guard<std::mutex> lock(_jobs->resultQueueMutex);
            _jobs->resultQueue.push_back(std::move(_load));
            --_jobs->unparsed;
        }
        _jobs->allParsed.notify_all();
    }

    std::shared_ptr<AsyncJobs> _jobs;
    std::unique_ptr<AsyncLoad> _load;
};

float DataReaderHelper::asyncProgress() const {
    if (_totalCount == 0) return 1.0f;
    return static_cast<float>(_totalCount - _pendingCount) / static_cast<float>(_totalCount);
}

void DataReaderHelper::loadFileAsync(const std::string& /*imagePath*/, const std::string& /*plistPath*/,
                                     const std::string& filePath, bolt::Ref* target,
                                     bolt::SEL_SCHEDULE selector) {
    if (isLoadedFile(filePath)) {
        if (target && selector) (target->*selector)(asyncProgress());
        return;
    }
    // Listed before it is read, so that a second request even before delivery answers at once.
    s_loadedFiles.push_back(filePath);

    if (!_jobs) _jobs = std::make_shared<AsyncJobs>();
    if (_pendingCount == 0) scheduleDelivery();
    ++_pendingCount;
    ++_totalCount;
    if (target) target->retain();

    auto load = std::make_unique<AsyncLoad>();
    AsyncLoadRequest& request = load->request;
    request.filePath = filePath;
    request.baseFilePath = baseFilePathOf(filePath);
    request.target = target;
    request.selector = selector;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    request.autoLoadSpriteFile = manager && manager->isAutoLoadSpriteFile();
    // Any name that is not of the other forms is tried as XML.
    const ArmatureFileKind kind = fileKind(filePath);
    request.fileKind = kind == ArmatureFileKind::NONE ? ArmatureFileKind::XML : kind;
    readFileContent(filePath, request.fileKind, &request.fileContent);

    load->context.request = &request;
    load->context.filePath = filePath;
    load->context.baseFilePath = request.baseFilePath;

    {
        std::lock_guard<std::mutex> lock(_jobs->resultQueueMutex);
        ++_jobs->unparsed;
    }
    auto job = std::make_shared<ParseJob>(_jobs, std::move(load));
    // Delivery is paced by the per-frame callback, one file a frame; the pool's own hand-back to
    // the main thread has nothing left to do.
    const bool queued = bolt::AsyncTaskPool::getInstance()->enqueue(
        bolt::AsyncTaskPool::TASK_FILE_LOADING, [](void*) {}, nullptr, [job] { job->run(); });
    if (!queued) {
        bolt::printLog("DataReaderHelper: no worker to parse \"%s\" on; parsed here", filePath.c_str());
        job->run();
    }
}

void DataReaderHelper::deliverLoadedData(float /*dt*/) {
    std::unique_ptr<AsyncLoad> load;
    {
        std::lock_guard<std::mutex> lock(_jobs->resultQueueMutex);
        if (_jobs->resultQueue.empty()) return;
        load = std::move(_jobs->resultQueue.front());
        _jobs->resultQueue.pop_front();
    }
    const AsyncLoadRequest& request = load->request;
    LoadContext& context = load->context;

    if (ArmatureDataManager* manager = ArmatureDataManager::getInstance()) {
        for (; !context.spriteSheetQueue.empty(); context.spriteSheetQueue.pop()) {
            // Names the file gave: only those that stay inside the bundle or the update folder.
            std::string sheet;
            if (!listedFilePath(context.spriteSheetQueue.front(), context, &sheet)) continue;
            std::lock_guard<std::mutex> lock(_fileReadMutex);
            manager->addSpriteFrameFromFile(sheet + ".plist", sheet + ".png", context.filePath);
        }
    }

    --_pendingCount;
    if (request.target) {
        // Held by the scheduler for this call: a selector that destroys the manager (and this
        // reader with it) returns into a live object.
        if (request.selector) (request.target->*request.selector)(asyncProgress());
        request.target->release();
    }
    load.reset();

    if (_pendingCount == 0) {
        _totalCount = 0;
        unscheduleDelivery();
    }
}

void DataReaderHelper::scheduleDelivery() {
    bolt::Director* director = bolt::Director::getInstance();
    bolt::Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) {
        bolt::printLog("DataReaderHelper: no scheduler to hand asynchronous loads back on");
        return;
    }
    if (_deliveryScheduler && _deliveryScheduler != scheduler) unscheduleDelivery();
    scheduler->scheduleMemberCallback(static_cast<bolt::SEL_SCHEDULE>(&DataReaderHelper::deliverLoadedData),
                                      this, 0.0f, false);
    if (_deliveryScheduler != scheduler) {
        scheduler->retain();
        _deliveryScheduler = scheduler;
    }
}

void DataReaderHelper::unscheduleDelivery() {
    if (!_deliveryScheduler) return;
    bolt::Scheduler* scheduler = _deliveryScheduler;
    _deliveryScheduler = nullptr;
    scheduler->unscheduleMemberCallback(static_cast<bolt::SEL_SCHEDULE>(&DataReaderHelper::deliverLoadedData),
                                        this);
    scheduler->release();
}

void DataReaderHelper::finishAsyncLoads() {
    if (_jobs) {
        // Every queued file is parsed (its records added to the manager) before the reader goes;
        // the files not yet handed back are dropped with their targets, uncalled.
        std::deque<std::unique_ptr<AsyncLoad>> undelivered;
        {
            std::unique_lock<std::mutex> lock(_jobs->resultQueueMutex);
            _jobs->allParsed.wait(lock, [this] { return _jobs->unparsed == 0; });
            undelivered.swap(_jobs->resultQueue);
        }
        for (const auto& load : undelivered) {
            if (load->request.target) load->request.target->release();
        }
    }
    _pendingCount = 0;
    _totalCount = 0;
    unscheduleDelivery();
}

}  // namespace studio
