#pragma once

#include <cstdint>
#include <memory>

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Changes a node's opacity to a value; the starting opacity is read when the action starts.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    ~FadeTo() override;

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;

    // The cell that points at fade until fade is destroyed: a reversed fade keeps the cell, not its
    // partner, so when it outlives the partner it sees null instead of freed memory.
    static std::shared_ptr<FadeTo*> lifeLinkOf(const FadeTo* fade);
    // The opacity a living partner started from, or fallback when there is none.
    static uint8_t partnerFromOpacity(const std::shared_ptr<FadeTo*>& partner, uint8_t fallback);

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;

private:
    mutable std::shared_ptr<FadeTo*> _lifeLink;
};

// Fades a node in to full opacity, or, when it is the reverse of a FadeOut, back to the opacity
// that FadeOut started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    // The fade whose starting opacity this one returns to. Not retained: when the partner is gone
    // by the time this fade starts, it fades to full opacity.
    void setReverseAction(FadeTo* action);

    FadeIn* clone() const override;
    // A FadeOut that returns to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;

    std::shared_ptr<FadeTo*> _reverseAction;
};

// Fades a node out to transparent, or, when it is the reverse of a FadeIn, back to the opacity
// that FadeIn started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    // As FadeIn::setReverseAction; without a living partner it fades to 0.
    void setReverseAction(FadeTo* action);

    FadeOut* clone() const override;
    // A FadeIn that returns to the opacity this fade started from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;

    std::shared_ptr<FadeTo*> _reverseAction;
};

}  // namespace bolt
