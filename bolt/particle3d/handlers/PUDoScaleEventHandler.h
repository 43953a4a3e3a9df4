#pragma once

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Shortens the particle's remaining life or speeds up its motion by a fraction per second; applied at
// every call, so the effect grows with the number of updates in which the observer fires.
class PUDoScaleEventHandler : public PUEventHandler {
public:
    static constexpr int SCALE_TIME_TO_LIVE = 0;
    static constexpr int SCALE_VELOCITY = 1;

    static PUDoScaleEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    float getScaleFraction() const { return _scaleFraction; }
    void setScaleFraction(float scaleFraction) { _scaleFraction = scaleFraction; }
    int getScaleType() const { return _scaleType; }
    void setScaleType(int scaleType) { _scaleType = scaleType; }

private:
    float _scaleFraction = 0.2f;
    int _scaleType = SCALE_TIME_TO_LIVE;
};

// "scale_fraction" <real>, "scale_type" time_to_live | st_time_to_live | velocity | st_velocity.
class PUDoScaleEventHandlerTranslator : public PUEventHandlerKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
