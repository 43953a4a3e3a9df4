#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/Value.h"
#include "bolt/scene/sprites/Animation.h"

namespace bolt {

// The process-wide registry of animations by name. Animations are added one by one or read from
// animation files (property lists, formats 1 and 2) that name frames of the sprite-frame cache
// and can ask for the sheets holding them to be loaded first. Animation files arrive with
// updates, so whatever in them cannot be read is skipped with a log line. Main thread only.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    // The next getInstance makes a new, empty cache.
    static void destroyInstance();

    bool init();
    ~AnimationCache() override;

    // Stored under the name, replacing (and releasing) any animation already there.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Null when no animation has the name.
    Animation* getAnimation(const std::string& name) const;

    void addAnimationsWithFile(const std::string& plist);
    // plist is the name the dictionary was read from: sheet names in it are relative to its folder.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

protected:
    AnimationCache() = default;

    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

}  // namespace bolt
