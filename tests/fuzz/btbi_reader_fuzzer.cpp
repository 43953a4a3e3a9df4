// Feeds arbitrary bytes to the builder-file reader as "in.btbi" (which may nest itself, or
// "other.btbi", the input before it) through the standard node loaders, then runs every sequence
// the file named and steps the actions a few times, so the reader, the loaders and the animation
// manager all see whatever the file holds.

#include <cstdint>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/scene/actions/ActionManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace btbi_reader_fuzz {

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
    bolt::fuzz::quietLog();
    bolt::FileUtils::getInstance()->addSearchPath(bolt::fuzz::scratchFolder(), true);
    bolt::ActionManager::installDirectorHooks();
    bolt::Director::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::fuzz::writeScratchFile("in.btbi", data, size);
    {
        auto* reader = new builder::BTBReader(builder::NodeLoaderLibrary::getInstance());
        reader->setBTBRootPath(bolt::fuzz::scratchFolder());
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
    bolt::fuzz::writeScratchFile("other.btbi", data, size);
    return 0;
}
