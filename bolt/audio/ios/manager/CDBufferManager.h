#pragma once

// Effect file paths to sound-engine buffer ids: a file is loaded once and keeps its id until it is
// released; released ids are used again before new ones.

#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

class CDSoundEngine;

class CDBufferManager : public Ref {
public:
    // The engine is not retained: it outlives the buffer manager.
    bool initWithEngine(CDSoundEngine* soundEngine);

    // The file's buffer id; with create, a file not loaded yet is loaded first. -1 when it is not
    // loaded and may not be, or the load fails (the id is then kept for reuse).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine = nullptr;
    int _nextBufferId = 0;
};

}  // namespace bolt
