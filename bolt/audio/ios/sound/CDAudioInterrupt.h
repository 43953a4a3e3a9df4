#pragma once

// Mute and enabled switches passed on to groups of audio objects (an engine, its sound sources,
// long sources, other groups): the application mutes or disables a whole set at once.

#include <functional>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

// What a member of an interrupt group answers.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class CDAudioInterruptTargetGroup : public Ref, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;
    bool init() { return true; }

    // The target takes the group's current mute and enabled values, then joins (retained). An
    // object that does not answer the interrupt switches is ignored.
    void addAudioInterruptTarget(Ref* target);
    // Removes that very object (released).
    void removeAudioInterruptTarget(Ref* target);
    int targetCount() const { return int(children_.size()); }

    // A changed value is kept and passed to every target in order.
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    struct Target {
        Ref* object;
        CDAudioInterruptProtocol* switches;
    };
    void forEachTarget(const std::function<void(CDAudioInterruptProtocol*)>& call);

    bool mute_ = false;
    bool enabled_ = true;
    std::vector<Target> children_;
};

}  // namespace bolt
