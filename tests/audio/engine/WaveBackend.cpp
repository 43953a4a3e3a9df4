// Every audio test program renders through OpenAL Soft's wave backend into a file of its own, so
// tests run without a sound card and can check what was mixed. OpenAL reads its configuration at
// its first call, so this is set up before main.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/audio/engine/AudioTestSupport.h"

namespace bolt {
namespace audio_test {

namespace {
struct WaveBackend {
    std::string dir;
    std::string wav;
    WaveBackend() {
        std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string pattern = tmp + "/bolt-audio-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return;
        dir = buffer.data();
        wav = dir + "/mix.wav";
        std::ofstream conf(dir + "/alsoft.conf");
        conf << "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\nperiod_size = 512\n"
             << "[wave]\nfile = " << wav << "\n";
        conf.close();
        setenv("ALSOFT_CONF", (dir + "/alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveBackend() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};
WaveBackend& backend() {
    static WaveBackend b;
    return b;
}
// Before main: the first OpenAL call of the program must find the configuration.
const bool kBackendReady = !backend().wav.empty();
}  // namespace

const std::string& waveOutputPath() {
    return backend().wav;
}

std::string makeScratchDir() {
    std::string pattern = backend().dir + "/case-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

void removeScratchDir(const std::string& dir) {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

}  // namespace audio_test
}  // namespace bolt
