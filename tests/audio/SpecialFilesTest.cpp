#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/audio/ios/engine/AudioFileReader.h"
#include "bolt/audio/ios/manager/CDLongAudioSource.h"
#include "bolt/audio/ios/sound/EffectDecoding.h"
#include "bolt/foundation/Log.h"
#include "tests/audio/manager/ManagerTestSupport.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace manager_test {

using file_test_folders::TempFolders;

class SpecialSoundFilesTest : public ManagerFixture {};

// A FIFO where a sound file is expected is no sound: every reader of sound files answers at once
// that it has none. Opened for reading in blocking mode, with no writer, it would stop the thread
// that loads it (the main thread for music and effects) for good.
TEST_F(SpecialSoundFilesTest, AFifoIsRefusedAtOnce) {
    CDLongAudioSource* music = manager()->backgroundMusic();
    ASSERT_NE(music, nullptr);
    struct Case {
        const char* what;
        const char* name;
        std::function<bool(const std::string&)> refuses;
        bool warns;  // the engine's own readers name the file; the device's player answers its caller
    };
    int32_t size = 0, format = 0, rate = 0;
    const std::vector<Case> cases = {
        {"effect (wave)", "pipe.wav",
         [&](const std::string& path) { return !CDDecodeWaveFile(path, &size, &format, &rate); }, true},
        {"effect (coded)", "pipe.ogg",
         [&](const std::string& path) { return !CDDecodeCodedFile("file://" + path, &size, &format, &rate); },
         true},
        {"engine reader", "pipe.mp3",
         [](const std::string& path) {
             experimental::AudioFileReader reader;
             return reader.open(path) != 0 && !reader.isOpen();
         },
         true},
        {"music", "pipe.flac",
         [&](const std::string& path) {
             music->load(path);
             return music->audioSourcePlayer() == nullptr;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = TempFolders::makeFifo(dir + "/" + c.name);
        LogCapture log;
        bool refused = false;
        EXPECT_TRUE(TempFolders::returnsPromptly(fifo, [&] { refused = c.refuses(fifo); }));
        EXPECT_TRUE(refused);
        if (c.warns)
            EXPECT_TRUE(log.contains("warning: FileUtils: \"" + fifo + "\" is not a regular file\n"))
                << log.text();
    }
}

}  // namespace manager_test
}  // namespace bolt
