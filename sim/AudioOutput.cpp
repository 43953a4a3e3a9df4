#include "sim/AudioOutput.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

namespace audio_output_detail {
AudioOutput::Backend chosen = AudioOutput::Backend::Preset;

// Opens the default device in a child process, so that this process's OpenAL is not started with
// a backend it could not change afterwards. A child that hangs counts as no device.
bool deviceOpens() {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The sound libraries complain on standard error when there is no card: that is the
        // answer here, not something for the program's output.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ALCdevice* device = alcOpenDevice(nullptr);
        ::_exit(device ? 0 : 1);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// OpenAL reads its configuration late (at its first call), so the scratch folder stays until exit.
std::string& configFolder() {
    static std::string folder;
    return folder;
}
void removeConfigFolder() {
    const std::string& folder = configFolder();
    if (folder.empty()) return;
    ::unlink((folder + "/alsoft.conf").c_str());
    ::rmdir(folder.c_str());
}

std::string& wavePath() {
    static std::string path;
    return path;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace audio_output_detail

bool AudioOutput::configure(const std::string& wavPath, std::string& error) {
    using namespace audio_output_detail;
    if (!wavPath.empty()) {
        struct stat info {};
        const std::string folder = folderOf(wavPath);
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            error = "the folder of the audio mix " + wavPath + " does not exist";
            return false;
        }
        // A newline in the path would end the configuration's line and start another setting.
        if (wavPath.find_first_of("\r\n") != std::string::npos) {
            error = "the audio mix's file name has a line break in it";
            return false;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirbolt-audio-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            error = "cannot make a folder for the audio configuration";
            return false;
        }
        if (configFolder().empty()) std::atexit(removeConfigFolder);
        removeConfigFolder();
        configFolder() = buffer.data();
        const std::string conf = configFolder() + "/alsoft.conf";
        std::ofstream out(conf);
        out << "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n[wave]\nfile = "
            << wavPath << "\n";
        out.close();
        if (!out) {
            error = "cannot write the audio configuration " + conf;
            return false;
        }
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        chosen = Backend::Wave;
        wavePath() = wavPath;
        return true;
    }
    const char* preset = std::getenv("ALSOFT_DRIVERS");
    if (preset && *preset) {
        chosen = Backend::Preset;
        return true;
    }
    if (deviceOpens()) {
        chosen = Backend::Device;
    } else {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        chosen = Backend::Null;
    }
    return true;
}

void AudioOutput::configureNone() {
    // Asking OpenAL Soft what it supports starts it, and it then loads the library of every backend
    // it may use (the sound server's client among them, where installed).
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    audio_output_detail::chosen = Backend::None;
}

namespace audio_output_detail {
ALCcontext* shared = nullptr;

// Engines are made on the main thread, the two-channel engine's manager also on a thread of its
// own, and players let go on theirs.
struct SharedDevice {
    std::mutex mutex;
    ALCdevice* device = nullptr;
    int holds = 0;
};
SharedDevice& sharedDevice() {
    static SharedDevice* device = new SharedDevice();  // never destroyed: holders may outlive statics
    return *device;
}
}  // namespace audio_output_detail

ALCdevice* AudioOutput::openDevice(bool* opened) {
    audio_output_detail::SharedDevice& shared = audio_output_detail::sharedDevice();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (opened) *opened = false;
    if (audio_output_detail::chosen == Backend::None) return nullptr;
    if (!shared.device) {
        shared.device = alcOpenDevice(nullptr);
        if (!shared.device) return nullptr;
        shared.holds = 0;
        if (opened) *opened = true;
    }
    ++shared.holds;
    return shared.device;
}

bool AudioOutput::holdDevice(ALCdevice* device) {
    audio_output_detail::SharedDevice& shared = audio_output_detail::sharedDevice();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!device || device != shared.device) return false;
    ++shared.holds;
    return true;
}

void AudioOutput::closeDevice(ALCdevice* device) {
    audio_output_detail::SharedDevice& shared = audio_output_detail::sharedDevice();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!device || device != shared.device) return;
    if (--shared.holds > 0) return;
    alcCloseDevice(shared.device);
    shared.device = nullptr;
    shared.holds = 0;
}

ALCcontext* AudioOutput::sharedContext() {
    ALCcontext*& context = audio_output_detail::shared;
    if (!context) {
        ALCdevice* device = openDevice();
        context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (device && !context) closeDevice(device);
    }
    return context;
}

void AudioOutput::closeSharedContext() {
    ALCcontext*& context = audio_output_detail::shared;
    if (!context) return;
    ALCdevice* device = alcGetContextsDevice(context);
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    closeDevice(device);
    context = nullptr;
}

namespace audio_output_detail {
// The wave recorder's own context, which keeps the device mixing from the start of the run.
ALCcontext* waveContext = nullptr;

uint32_t le32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Whether the file is a whole WAV file: its RIFF size and its data chunk's size are those of the
// file (OpenAL writes them when the device closes, after the last sample).
bool waveFileIsWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    unsigned char head[12] = {};
    if (size < 44 || !in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    if (le32(head + 4) != uint64_t(size) - 8) return false;
    // The chunks up to the data, each within the file.
    std::streamoff at = 12;
    unsigned char chunk[8] = {};
    while (at + 8 <= size && in.seekg(at) && in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const uint32_t length = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) return at + 8 + std::streamoff(length) == size;
        at += 8 + std::streamoff(length);
    }
    return false;
}
}  // namespace audio_output_detail

bool AudioOutput::startWave(std::string& error) {
    using namespace audio_output_detail;
    if (chosen != Backend::Wave || waveContext) return true;
    ALCdevice* device = openDevice();
    if (!device) {
        error = "cannot write the audio mix " + wavePath();
        return false;
    }
    // The device starts mixing with its first context.
    waveContext = alcCreateContext(device, nullptr);
    if (!waveContext) {
        closeDevice(device);
        error = "cannot start the audio mix " + wavePath();
        return false;
    }
    return true;
}

bool AudioOutput::finishWave(std::string& error) {
    using namespace audio_output_detail;
    if (chosen != Backend::Wave || !waveContext) return true;
    ALCdevice* device = alcGetContextsDevice(waveContext);
    // A write that failed (a full disk, a file size limit) disconnects the device.
    ALCint connected = ALC_TRUE;
    if (alcIsExtensionPresent(device, "ALC_EXT_disconnect"))
        alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    if (alcGetCurrentContext() == waveContext) alcMakeContextCurrent(nullptr);
    alcDestroyContext(waveContext);
    waveContext = nullptr;
    closeDevice(device);
    if (connected != ALC_TRUE || !waveFileIsWhole(wavePath())) {
        error =
            "the audio mix " + wavePath() + " was not written whole (a write failed, or the file changed)";
        return false;
    }
    return true;
}

AudioOutput::Backend AudioOutput::backend() {
    return audio_output_detail::chosen;
}

const char* AudioOutput::backendName(Backend backend) {
    switch (backend) {
        case Backend::Wave:
            return "wave file";
        case Backend::Device:
            return "device";
        case Backend::Null:
            return "null (no device opened)";
        case Backend::Preset:
            return "as ALSOFT_DRIVERS names";
        case Backend::None:
            return "nowhere (no output)";
    }
    return "";
}

}  // namespace sim
