/*
 * Simulates a fixed pool of particles on the CPU: each frame update() spawns new ones at the
 * emission rate, ages and moves the live ones, and hands each to writeParticleQuad(). Live
 * particles are the records [0, _particleCount); a dead one is overwritten by the last live one,
 * so the range has no gaps. initWithCapacity() must succeed before anything can spawn, since it
 * allocates the records. A system either draws for itself or writes into a range of a batch node's
 * atlas, where each record remembers which quad of that range it owns.
 */
#include "bolt/effects/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/effects/particles/ParticleBatchNode.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace particle_system_detail {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// A value in [-1, 1] from the standard library's generator: seeding it replays a system exactly.
inline float randomMinus1To1() {
    // The factor is about 1/2^31, so the full range needs a RAND_MAX of 2^31 - 1: a rand() of 0
    // gives -1 and 2^30 gives 0.
    return 2.0f * (static_cast<float>(std::rand()) * 4.656613e-10f) - 1.0f;
}

inline float clamp01(float value) {
    return value < 0.0f ? 0.0f : std::min(value, 1.0f);
}

}  // namespace particle_system_detail

ParticleSystem::ParticleSystem() = default;

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return autoreleasedOrNull(new (std::nothrow) ParticleSystem(),
                              [&](ParticleSystem* s) { return s->initFromFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    return autoreleasedOrNull(new (std::nothrow) ParticleSystem(),
                              [&](ParticleSystem* s) { return s->initWithCapacity(numberOfParticles); });
}

// Gives back the reference that setTexture() took.
ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
    _texture = nullptr;
}

bool ParticleSystem::init() {
    return initWithCapacity(150);
}

// Replaces the records only once the new array exists, so a refused count or a failed allocation
// leaves the old ones in place. The new records are zeroed, and the callers must bring the counts
// into line.
bool ParticleSystem::allocateRecords(int count) {
    if (count < 0 || count > kMaxParticles) return false;
    std::unique_ptr<ParticleState[]> records(new (std::nothrow) ParticleState[static_cast<size_t>(count)]());
    if (!records && count > 0) return false;
    _particles = std::move(records);
    return true;
}

// Record i starts out owning quad i of the system's range. The numbers are relative to
// _atlasIndex, and deaths in update() later shuffle them among the records.
void ParticleSystem::numberRecordsForBatch() {
    for (int i = 0; i < _totalParticles; ++i) _particles[i].atlasIndex = static_cast<uint32_t>(i);
}

bool ParticleSystem::initWithCapacity(int numberOfParticles) {
    if (!allocateRecords(numberOfParticles)) return false;
    _totalParticles = numberOfParticles;
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    _particleIndex = 0;
    if (_batchNode) numberRecordsForBatch();
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

// ---- simulation ----

bool ParticleSystem::addParticle() {
    if (isFull()) return false;
    // The record's atlasIndex is left alone by the spawn: a free record already owns a quad that
    // no live particle uses.
    spawnParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::spawnParticle(ParticleState* particle) {
    using namespace particle_system_detail;
    // The order of the draws is part of the behaviour: a seeded run is reproducible.
    particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    particle->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    particle->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clamp01(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clamp01(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clamp01(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clamp01(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clamp01(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clamp01(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clamp01(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clamp01(_endColor.a + _endColorVar.a * randomMinus1To1());
    // The rates below are per second, (end - start) / life: red going from 1 to 0 over 2 seconds
    // gives -0.5. With a life of 0 they are not finite, but update() drops such a particle before
    // applying them.
    const float ttl = particle->timeToLive;
    particle->color = start;
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    particle->size = startSize;
    // This branch takes no random draw, so choosing it shifts every later draw of a seeded run.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        particle->deltaSize = 0.0f;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / ttl;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / ttl;

    // Remembers where the node was at the birth, in world space or in the parent's space, so that
    // update() can take the node's later movement back off. Other position types need no such
    // record, as their particles move with the node.
    if (_positionType == PositionType::FREE) {
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        particle->startPos = _position;
    }

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegreesToRadians;
    // Both modes take three more draws after the angle, so the mode does not change how many
    // numbers a particle consumes.
    if (_emitterMode == Mode::GRAVITY) {
        const float s = _speed + _speedVar * randomMinus1To1();
        particle->dir = Vec2(std::cos(a) * s, std::sin(a) * s);
        particle->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        particle->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        // Only the starting rotation is replaced; deltaRotation still turns the particle
        // afterwards. A direction of (0, 1) gives -90 degrees.
        if (_rotationIsDir)
            particle->rotation = std::atan2(particle->dir.y, particle->dir.x) * -kRadiansToDegrees;
    } else {
        const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        // Drawn even for a constant radius, so that both settings consume the same draws.
        const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        particle->radius = startRadius;
        particle->deltaRadius =
            _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / ttl;
        particle->angle = a;
        // Stored in radians per second despite the field's name, because update() adds it to an
        // angle in radians: a setting of 180 becomes about 3.14.
        particle->degreesPerSecond =
            (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

// Ends emission only: the live particles play out their remaining time in update().
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0.0f;
    // Nothing is removed here. With no time left, these particles are dropped by the next
    // update(), which also frees their quads in a batch.
    for (int i = 0; i < _particleCount; ++i) _particles[i].timeToLive = 0.0f;
    _particleIndex = _particleCount;
}

// Runs a whole pass in which nobody ages: live particles get their quads written again, and those
// with no time left are removed.
void ParticleSystem::updateWithNoTime() {
    update(0.0f);
}

void ParticleSystem::update(float dt) {
    if (_isActive && _emissionRate != 0.0f) {
        // Seconds per particle. At 50 per second this is 0.02, so a dt of 0.05 from an empty
        // counter spawns two and carries 0.01 over to the next frame.
        const float rate = 1.0f / _emissionRate;
        // While full the counter stands still: particles freed later are replaced at the normal
        // rate, not in a burst.
        if (_particleCount < _totalParticles) {
            _emitCounter += dt;
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                addParticle();
                _emitCounter -= rate;
            }
        }
        _elapsed += dt;
        // The frame that passes the duration has already emitted its share, and the simulation
        // below still runs after the stop.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }

    _particleIndex = 0;
    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }
    // Free particles stay where they were born in the world: the node's move since a particle's
    // birth, brought into node space, is taken back off. The matrix is affine, so the difference
    // of two transformed points is its linear part applied to their difference.
    float worldToNode[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Taken after the emission step, so particles born in this frame are counted. The four values
    // are the x column, then the y column, of the linear part.
    if (_positionType == PositionType::FREE && _particleCount > 0) {
        const Mat4 m = getWorldToNodeTransform();
        worldToNode[0] = m.m[0];
        worldToNode[1] = m.m[1];
        worldToNode[2] = m.m[4];
        worldToNode[3] = m.m[5];
    }
    // A batch node never visits its children, so the system's own position has to be added to each
    // quad here.
    const Vec2 batchOffset = _batchNode ? _position : Vec2::ZERO;
    const float flip = static_cast<float>(_yCoordFlipped);

    while (_particleIndex < _particleCount) {
        ParticleState* p = &_particles[_particleIndex];
        p->timeToLive -= dt;
        if (p->timeToLive > 0.0f) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial = Vec2::ZERO;
                // A particle exactly on the node's origin has no outward direction, so only
                // gravity accelerates it.
                if (p->pos.x != 0.0f || p->pos.y != 0.0f) radial = p->pos.getNormalized();
                // The radial direction turned a quarter counter-clockwise: a particle at (3, 4)
                // has radial (0.6, 0.8) and tangential (-0.8, 0.6).
                Vec2 tangential(-radial.y, radial.x);
                radial *= p->radialAccel;
                tangential *= p->tangentialAccel;
                const Vec2 accel = radial + tangential + _gravity;
                // The velocity changes first and the move uses the new value; swapping the two
                // lines would alter every path.
                p->dir += accel * dt;
                p->pos += p->dir * (dt * flip);
            } else {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // Overwrites the position drawn at birth, so the source position and its variance
                // have no effect in this mode. An angle of 0 with radius 10 lands at (-10, 0).
                p->pos.x = -std::cos(p->angle) * p->radius;
                p->pos.y = -std::sin(p->angle) * p->radius * flip;
            }
            // No clamping is needed: start and end both lie in [0, 1], and the particle dies as
            // its colour reaches the end value.
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            // The corrections go into a copy. Written back to pos, they would be applied again in
            // each frame.
            Vec2 newPosition = p->pos;
            if (_positionType == PositionType::FREE) {
                // How far the node has moved in the world since the birth. For an unrotated,
                // unscaled node that moved 10 to the right, 10 is subtracted from x and the
                // particle stays put.
                const float dx = currentPosition.x - p->startPos.x;
                const float dy = currentPosition.y - p->startPos.y;
                newPosition.x -= worldToNode[0] * dx + worldToNode[2] * dy;
                newPosition.y -= worldToNode[1] * dx + worldToNode[3] * dy;
            } else if (_positionType == PositionType::RELATIVE) {
                // Only the node's move within its parent is undone, so particles still follow when
                // the parent itself moves.
                newPosition -= currentPosition - p->startPos;
            }
            newPosition += batchOffset;
            writeParticleQuad(p, newPosition);
            ++_particleIndex;
        } else {
            // Read before the copy below overwrites it. With quads 0, 1, 2 live and record 0
            // dying, record 0 becomes the particle of quad 2 and record 2 is left owning quad 0.
            const uint32_t deadIndex = p->atlasIndex;
            if (_particleIndex != _particleCount - 1) *p = _particles[_particleCount - 1];
            if (_batchNode) {
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(deadIndex));
                // The moved particle keeps its own quad; the freed record takes the dead one's, so
                // the records always own distinct quads of the range.
                _particles[_particleCount - 1].atlasIndex = deadIndex;
            }
            // _particleIndex is not advanced, so the particle just moved into this record gets its
            // own step in this same pass.
            --_particleCount;
            // Tests the live count alone, not _isActive: a system that is still emitting is
            // removed too once it drops to zero particles.
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                // Removal may free this node: nothing of it is touched afterwards.
                if (_parent) _parent->removeChild(this, true);
                return;
            }
        }
    }
    _transformSystemDirty = false;
    // A hidden system is still simulated and only skips this step.
    if (_visible && !_batchNode) postStep();
}

// ---- texture and blend function ----

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    // Whether the premultiplied function fits depends on the texture's alpha, so it is checked
    // again for each new one.
    refreshBlendFunc();
}

// Adapts only the premultiplied alpha function; others are kept as set. The switch goes one way: a
// later texture with premultiplied alpha does not bring the old function back.
void ParticleSystem::refreshBlendFunc() {
    if (!_texture) return;
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) return;
    _blendFunc = blendFunc;
    refreshBlendFunc();
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc == BlendFunc::ADDITIVE;
}

// Turning it off picks the alpha function that fits the texture. Without a texture the
// premultiplied one is taken, and setTexture() corrects it if need be.
void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

// ---- batch membership and capacity ----

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    // Only the batch node that holds the system as its child has a range of quads for it.
    if (batchNode && static_cast<Node*>(batchNode) != _parent) return;
    _batchNode = batchNode;
    // Starts again from the plain numbering, since the order left by an earlier batch means
    // nothing in the new range.
    if (batchNode) numberRecordsForBatch();
}

void ParticleSystem::setTotalParticles(int totalParticles) {
    // The records are not reallocated here: a count beyond them would spawn past their end.
    if (totalParticles < 0 || totalParticles > _allocatedParticles) return;
    _totalParticles = totalParticles;
    // Live particles beyond the new limit vanish at once: 100 live with a limit of 60 keeps
    // records 0 to 59.
    if (_particleCount > _totalParticles) _particleCount = _totalParticles;
}

// ---- Node ----

void ParticleSystem::setScaleX(float scaleX) {
    // Stays set until the next full update() clears it.
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setScale(float scale) {
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

void ParticleSystem::onEnter() {
    LifecycleHold hold(this);
    // A true result ends the method here, so neither Node::onEnter() nor the scheduling below
    // takes place.
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter)) {
        return;
    }
    Node::onEnter();
    if (hold.isReleased()) return;
    // After the action manager, which runs first in every frame.
    scheduleUpdateWithPriority(1);
}

// The records are kept, so particles freeze while the node is off stage and carry on once
// onEnter() schedules updates again.
void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

}  // namespace bolt
