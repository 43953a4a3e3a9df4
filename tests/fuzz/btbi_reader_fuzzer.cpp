// Feeds arbitrary bytes to the builder-file reader as "in.btbi" (which may nest itself, or
// "other.btbi", the input before it) through the standard node loaders, then runs every sequence
// the file named and steps the actions a few times, so the reader, the loaders and the animation
// manager all see whatever the file holds.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/scene/actions/ActionManager.h"

namespace btbi_reader_fuzz {

std::string folder;

void writeInput(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void play(builder::BTBAnimationManager* manager) {
    bolt::ActionManager* actions = bolt::Director::getInstance()->getActionManager();
    int runs = 0;
    for (builder::BTBSequence* sequence : manager->getSequences()) {
        if (++runs > 8) break;
        manager->runAnimationsForSequenceIdTweenDuration(sequence->getSequenceId(), runs % 2 ? 0.0f : 0.25f);
        for (int step = 0; step < 4; ++step) actions->update(0.3f);
    }
}

}  // namespace btbi_reader_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refused input logs a line; keep them off the fuzzer's output.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    char pattern[] = "/tmp/btbi-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    btbi_reader_fuzz::folder = std::string(pattern) + "/";
    bolt::FileUtils::getInstance()->addSearchPath(btbi_reader_fuzz::folder, true);
    bolt::ActionManager::installDirectorHooks();
    bolt::Director::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    btbi_reader_fuzz::writeInput("in.btbi", data, size);
    {
        auto* reader = new builder::BTBReader(builder::NodeLoaderLibrary::getInstance());
        reader->setBTBRootPath(btbi_reader_fuzz::folder);
        if (bolt::Node* root = reader->load("in")) {
            root->retain();
            btbi_reader_fuzz::play(reader->getAnimationManager());
            // The tree goes before the reader: its managers outlive the nodes they know.
            root->cleanup();
            root->release();
        }
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        reader->release();
    }
    btbi_reader_fuzz::writeInput("other.btbi", data, size);
    return 0;
}
