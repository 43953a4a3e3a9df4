// Particle property lists arrive with hot updates: any bytes read as a list must configure a system
// or be refused, and a configured system must then run without reading or writing outside its
// records, whatever numbers the list held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bolt/effects/particles/ParticleSystem.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bolt::ValueMap map;
    if (!bolt::plist::parseMap(reinterpret_cast<const char*>(data), size, map)) return 0;
    std::srand(1);
    bolt::ParticleSystem* system = bolt::ParticleSystem::createWithTotalParticles(0);
    if (!system) return 0;
    if (system->initFromDictionary(map, "effects/")) {
        if (system->getTotalParticles() < 0 || system->getTotalParticles() > bolt::ParticleSystem::kMaxParticles)
            std::abort();
        for (float dt : {0.0f, 0.016f, 0.25f, 1.0f}) {
            system->update(dt);
            if (system->getParticleCount() > static_cast<unsigned>(system->getTotalParticles())) std::abort();
        }
        // A reset kills every particle; an update of no time may still emit new ones (the list
        // may give any emission rate), never past the capacity.
        system->resetSystem();
        system->updateWithNoTime();
        if (system->getParticleCount() > static_cast<unsigned>(system->getTotalParticles())) std::abort();
    }
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
