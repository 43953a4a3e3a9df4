#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class PUObserver;
class PUParticle3D;
class PUParticleSystem3D;

// The action an observer takes when its condition holds. The observer owns its handlers and calls
// `handle` with its technique and the particle that met the condition; that particle is null when the
// observer fires outside the per-particle step, and every handler must accept it.
class PUEventHandler : public Ref {
public:
    ~PUEventHandler() override = default;

    virtual void onRescaled(const Vec3& scale) { _scale = scale; }
    virtual void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) = 0;
    // Copies the name, the observer and the scale; the target keeps the type it was created for.
    virtual void copyAttributesTo(PUEventHandler* eventHandler);

    PUObserver* getObserver() const { return _observer; }
    void setObserver(PUObserver* observer) { _observer = observer; }
    const std::string& getEventHandlerType() const { return _type; }
    void setEventHandlerType(const std::string& type) { _type = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Vec3& getScale() const { return _scale; }

protected:
    PUEventHandler() = default;

    PUObserver* _observer = nullptr;  // not retained: the observer holds the handler
    std::string _type;
    std::string _name;
    Vec3 _scale{1.0f, 1.0f, 1.0f};
};

}  // namespace bolt
