#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/foundation/AsyncTaskPool.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_async_test {

using StringList = std::vector<std::string>;

// A caller of asynchronous loads: records each share it is told and the thread it is told on.
class ProgressRecorder : public bolt::Ref {
public:
    void onProgress(float share) {
        shares.push_back(share);
        threads.push_back(std::this_thread::get_id());
    }
    static bolt::SEL_SCHEDULE selector() {
        return static_cast<bolt::SEL_SCHEDULE>(&ProgressRecorder::onProgress);
    }

    std::vector<float> shares;
    std::vector<std::thread::id> threads;
};

class ArmatureAsyncTest : public armature_test::ArmatureFilesTest {
protected:
    void SetUp() override {
        ArmatureFilesTest::SetUp();
        if (HasFatalFailure()) return;
        scheduler = bolt::Director::getInstance()->getScheduler();
        ASSERT_NE(scheduler, nullptr);
        recorder = new ProgressRecorder();
        for (const char* name : {"a", "b", "c", "d"})
            writeText(std::string("chars/") + name + ".xml", armature_test::characterXml(name));
    }
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        // Anything the scheduler still had for the reader would run into freed memory here.
        runFrames(2);
        if (recorder) recorder->release();
        ArmatureFilesTest::TearDown();
    }

    void queue(const std::string& path) {
        manager->addArmatureFileInfoAsync(path, recorder, ProgressRecorder::selector());
    }
    // Returns once the worker has run everything queued on it before: it runs its tasks in order.
    void waitForParses() {
        std::promise<void> reached;
        std::future<void> done = reached.get_future();
        ASSERT_TRUE(bolt::AsyncTaskPool::getInstance()->enqueue(
            bolt::AsyncTaskPool::TASK_FILE_LOADING, [](void*) {}, nullptr,
            [&reached] { reached.set_value(); }));
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) scheduler->runFrame(1.0f / 60.0f);
    }

    bolt::Scheduler* scheduler = nullptr;
    ProgressRecorder* recorder = nullptr;
};

TEST_F(ArmatureAsyncTest, QueuedFilesComeBackOnePerFrameOnTheMainThreadWithTheirShare) {
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    queue("chars/a.xml");
    queue("chars/b.xml");
    queue("chars/c.xml");
    waitForParses();
    // Parsed off the main thread and already with the manager; nobody has been told yet.
    EXPECT_NE(manager->getArmatureData("a"), nullptr);
    EXPECT_NE(manager->getAnimationData("c"), nullptr);
    ASSERT_NE(manager->getArmatureData("b"), nullptr);
    EXPECT_EQ(manager->getArmatureData("b")->getBoneData("hand")->parentName, "arm");
    EXPECT_TRUE(recorder->shares.empty());
    EXPECT_EQ(recorder->getReferenceCount(), 4u);  // the test's and one per pending request

    runFrames(1);  // a new per-frame timer starts counting on its first frame
    EXPECT_TRUE(recorder->shares.empty());
    runFrames(1);
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f / 3.0f}));
    // A file queued after a delivery joins the count: the rest are told 2/4, 3/4 and all.
    queue("chars/d.xml");
    waitForParses();
    runFrames(1);
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f / 3.0f, 2.0f / 4.0f}));
    runFrames(5);
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f / 3.0f, 2.0f / 4.0f, 3.0f / 4.0f, 1.0f}));
    EXPECT_EQ(recorder->threads, std::vector<std::thread::id>(4, std::this_thread::get_id()));
    EXPECT_EQ(recorder->getReferenceCount(), 1u);
    EXPECT_EQ(reader->getPendingCount(), 0u);
    EXPECT_EQ(reader->getTotalCount(), 0u);
    EXPECT_EQ(manager->getConfigFileRecord("chars/d.xml")->armatureNames, StringList{"d"});
}

TEST_F(ArmatureAsyncTest, AFileLoadedOrQueuedBeforeAnswersAtOnce) {
    manager->addArmatureFileInfo("chars/a.xml");
    queue("chars/a.xml");
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f}));  // nothing pending
    EXPECT_EQ(recorder->getReferenceCount(), 1u);             // and not retained

    queue("chars/b.xml");
    queue("chars/c.xml");
    queue("chars/b.xml");  // queued, not yet handed back
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f, 0.0f}));
    waitForParses();
    runFrames(2);
    queue("chars/a.xml");  // one of two handed back
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f, 0.0f, 0.5f, 0.5f}));
    runFrames(2);
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f, 0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(recorder->getReferenceCount(), 1u);
}

TEST_F(ArmatureAsyncTest, UnreadableFilesAndTargetsWithoutSelectorsStillComeBack) {
    auto* silent = new ProgressRecorder();
    manager->addArmatureFileInfoAsync("chars/a.xml", silent, nullptr);
    queue("chars/absent.xml");
    EXPECT_EQ(silent->getReferenceCount(), 2u);
    waitForParses();
    runFrames(3);
    EXPECT_TRUE(silent->shares.empty());
    EXPECT_EQ(silent->getReferenceCount(), 1u);
    EXPECT_EQ(recorder->shares, (std::vector<float>{1.0f}));
    EXPECT_NE(manager->getArmatureData("a"), nullptr);
    EXPECT_EQ(DataReaderHelper::getInstance()->getPendingCount(), 0u);
    silent->release();
}

// A name of no known form is tried as XML when queued; the synchronous load reads nothing of it.
TEST_F(ArmatureAsyncTest, AnUnknownExtensionIsParsedAsXmlOnlyWhenQueued) {
    writeText("chars/e.txt", armature_test::characterXml("e"));
    writeText("chars/f.txt", armature_test::characterXml("f"));
    writeText("chars/g.dat", "not a data file \x01\x02");
    queue("chars/e.txt");
    queue("chars/g.dat");
    manager->addArmatureFileInfo("chars/f.txt");
    waitForParses();
    runFrames(3);
    EXPECT_NE(manager->getArmatureData("e"), nullptr);
    EXPECT_EQ(manager->getArmatureData("f"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("chars/g.dat")->armatureNames, StringList{});
    EXPECT_EQ(recorder->shares, (std::vector<float>{0.5f, 1.0f}));
}

// A sheet given with the request is added once, when it is queued, so a missing one is reported once.
TEST_F(ArmatureAsyncTest, ASheetGivenWithTheRequestIsAddedOnceWhenQueued) {
    writePng("sheets/parts.png", 32, 32);
    bolt::ValueMap frameMap;
    frameMap["body.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{16,16}}"));
    writePlist("sheets/parts.plist", bolt::sprite_frame_test::sheet(2, frameMap, "parts.png"));

    bolt::LogCapture log;
    manager->addArmatureFileInfoAsync("sheets/parts.png", "sheets/parts.plist", "chars/a.xml", recorder,
                                      ProgressRecorder::selector());
    manager->addArmatureFileInfoAsync("sheets/parts.png", "sheets/gone.plist", "chars/b.xml", recorder,
                                      ProgressRecorder::selector());
    EXPECT_FALSE(manager->isAutoLoadSpriteFile());
    EXPECT_NE(frames->getSpriteFrameByName("body.png"), nullptr);
    waitForParses();
    runFrames(3);
    EXPECT_EQ(recorder->shares, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(manager->getConfigFileRecord("chars/a.xml")->plistFiles, StringList{"sheets/parts.plist"});
    EXPECT_EQ(log.text(),
              "warning: ArmatureDataManager: cannot find \"sheets/gone.plist\" in any search path\n");

    manager->removeArmatureFileInfo("chars/a.xml");
    EXPECT_EQ(frames->getSpriteFrameByName("body.png"), nullptr);
}

// The reader goes while its files wait behind other work on the worker: it waits until each is
// parsed (its records are with the manager), gives back the targets without calling them, and is
// never called by the scheduler afterwards.
TEST_F(ArmatureAsyncTest, DroppingTheReaderWaitsForQueuedFilesToBeParsed) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    ASSERT_TRUE(bolt::AsyncTaskPool::getInstance()->enqueue(
        bolt::AsyncTaskPool::TASK_FILE_LOADING, [](void*) {}, nullptr, [opened] { opened.wait(); }));
    queue("chars/a.xml");
    queue("chars/b.xml");
    queue("chars/c.xml");
    EXPECT_EQ(recorder->getReferenceCount(), 4u);
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.set_value();
    });
    DataReaderHelper::purge();
    opener.join();
    for (const char* name : {"a", "b", "c"}) EXPECT_NE(manager->getAnimationData(name), nullptr) << name;
    EXPECT_EQ(recorder->getReferenceCount(), 1u);
    runFrames(3);
    EXPECT_TRUE(recorder->shares.empty());

    // A fresh reader loads again, and so does one whose manager goes while its file waits.
    queue("chars/d.xml");
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(recorder->getReferenceCount(), 1u);
    runFrames(2);
    EXPECT_TRUE(recorder->shares.empty());
}

// A caller told of one file drops the manager (and the reader) from inside the call: the reader
// lives until the delivery returns, and the file still waiting is never handed back.
class DroppingRecorder : public ProgressRecorder {
public:
    void onProgressDrop(float share) {
        onProgress(share);
        ArmatureDataManager::destroyInstance();
    }
};

TEST_F(ArmatureAsyncTest, ACallerMayDropTheManagerWhenTold) {
    auto* dropper = new DroppingRecorder();
    manager->addArmatureFileInfoAsync("chars/a.xml", dropper,
                                      static_cast<bolt::SEL_SCHEDULE>(&DroppingRecorder::onProgressDrop));
    queue("chars/b.xml");
    waitForParses();
    runFrames(4);
    EXPECT_EQ(dropper->shares, (std::vector<float>{0.5f}));
    EXPECT_TRUE(recorder->shares.empty());
    EXPECT_EQ(dropper->getReferenceCount(), 1u);
    EXPECT_EQ(recorder->getReferenceCount(), 1u);
    dropper->release();
}

// The main thread keeps using the manager while the worker adds to it.
TEST_F(ArmatureAsyncTest, TheManagerIsUsableWhileFilesAreParsed) {
    for (int i = 0; i < 8; ++i) {
        const std::string name = "n" + std::to_string(i);
        writeText("chars/" + name + ".xml", armature_test::characterXml(name));
        queue("chars/" + name + ".xml");
        manager->addArmatureFileInfo("chars/a.xml");
        manager->getArmatureData("n0");
        manager->removeArmatureFileInfo("chars/a.xml");
        runFrames(1);
    }
    waitForParses();
    runFrames(10);
    EXPECT_EQ(recorder->shares.size(), 8u);
    EXPECT_EQ(recorder->shares.back(), 1.0f);
    EXPECT_NE(manager->getArmatureData("n7"), nullptr);
}

}  // namespace armature_async_test
}  // namespace studio
