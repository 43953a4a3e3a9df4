/*
 * Maps a script type name to a pair of that kind's translator and create function. Both public
 * lookups go through findKind, so a name is known to both or to neither. The translators are
 * members of the single registry object, so callers share them and do not own the pointers they
 * get.
 */
#include "bolt/particle3d/emitters/PUEmitterRegistry.h"

namespace bolt {

namespace pu_emitter_registry_detail {

// Gives the kinds' create functions one signature, since a pointer to a function returning a
// derived type would not convert to the create pointer in Kind.
template <class T>
PUEmitter* createKind() {
    return T::create();
}

}  // namespace pu_emitter_registry_detail

PUEmitterRegistry* PUEmitterRegistry::getInstance() {
    static PUEmitterRegistry instance;
    return &instance;
}

PUEmitterRegistry::Kind PUEmitterRegistry::findKind(const std::string& typeName) {
    using pu_emitter_registry_detail::createKind;
    if (typeName == "Box") return {&_boxTranslator, &createKind<BTPUBoxEmitter>};
    if (typeName == "Circle") return {&_circleTranslator, &createKind<PUCircleEmitter>};
    if (typeName == "Line") return {&_lineTranslator, &createKind<PULineEmitter>};
    if (typeName == "MeshSurface") return {&_meshSurfaceTranslator, &createKind<PUMeshSurfaceEmitter>};
    if (typeName == "Point") return {&_pointTranslator, &createKind<PUPointEmitter>};
    if (typeName == "Position") return {&_positionTranslator, &createKind<PUPositionEmitter>};
    if (typeName == "Slave") return {&_slaveTranslator, &createKind<PUSlaveEmitter>};
    if (typeName == "SphereSurface") return {&_sphereSurfaceTranslator, &createKind<PUSphereSurfaceEmitter>};
    return {nullptr, nullptr};
}

PUScriptTranslator* PUEmitterRegistry::getTranslator(const std::string& typeName) {
    return findKind(typeName).translator;
}

PUEmitter* PUEmitterRegistry::createEmitter(const std::string& typeName) {
    const Kind kind = findKind(typeName);
    return kind.create ? kind.create() : nullptr;
}

}  // namespace bolt
