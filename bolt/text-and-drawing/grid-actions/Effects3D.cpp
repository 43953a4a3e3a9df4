/*
 * Deforms the mesh of a node's grid to make waves, flips, lenses, ripples, shakes and twirls. Each
 * effect is built by its create, which allocates it and passes the arguments on for its
 * initWithDuration, and is then driven by update with a progress value. An update reads original
 * vertices, offsets them and stores the result, so the grid itself holds the only output. Most of
 * the motion comes from a shared phase that grows with progress; the lens instead keeps a dirty
 * flag and skips updates while nothing has changed.
 */
#include "bolt/text-and-drawing/grid-actions/Effects3D.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace bolt {

namespace effects3d_detail {

// The single-precision pi every effect works with.
constexpr float kPi = 3.1415927f;

// The phase of a wave effect at progress t: t x pi x waves x 2, in that order.
inline float phase(float t, uint32_t waves) {
    // Progress 0 to 1 covers as many full sine cycles as there are waves: with 2 waves, t = 0.5
    // gives 2 pi (one cycle) and t = 1 gives 4 pi. A sine of the phase therefore ends where it
    // began, apart from rounding.
    return t * kPi * static_cast<float>(waves) * 2.0f;
}

}  // namespace effects3d_detail

// Every update first checks that the node grid holds a mesh of the action's own size: without
// one there is nothing to deform, and the loops below never run over a size no grid was made for.

// Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    // The nothrow form makes a failed allocation reach createInitialised as null instead of as an
    // exception.
    return createInitialised(new (std::nothrow) Waves3D(), duration, gridSize, waves, amplitude);
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    // The base goes first, so a refused duration or size leaves this effect's own fields
    // untouched.
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const {
    return Waves3D::create(_duration, _gridSize, _waves, _amplitude);
}

void Waves3D::update(float time) {
    if (!targetGrid3D()) return;
    const float phi = effects3d_detail::phase(time, _waves);
    const float amplitude = _amplitude * _amplitudeRate;
    // Both loops include their upper bound because n cells have n + 1 vertices along a side.
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            // Vertices with the same x + y share a height, which makes the crests diagonal. One
            // wave spans about 628 units of x + y (2 pi / 0.01): at phase 0, a vertex with x + y =
            // 157 is lifted by nearly the whole amplitude.
            v.z += std::sin(phi + (v.x + v.y) * 0.01f) * amplitude;
            storeVertex(at, v);
        }
    }
}

// FlipX3D

FlipX3D* FlipX3D::create(float duration) {
    return createInitialised(new (std::nothrow) FlipX3D(), duration);
}

bool FlipX3D::initWithDuration(float duration) {
    // Goes through the virtual initWithSize, so a subclass that overrides it also takes part in
    // creation by duration. FlipY3D uses this path unchanged.
    return initWithSize(Size(1, 1), duration);
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    // The flips address just the four corners (0,0) to (1,1); a finer mesh would leave its other
    // vertices behind.
    if (gridSize.width != 1.0f || gridSize.height != 1.0f) return false;
    return Grid3DAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
    return FlipX3D::create(_duration);
}

void FlipX3D::update(float time) {
    if (!targetGrid3D()) return;
    const float angle = effects3d_detail::kPi * time;
    // The sine runs 0, 1, 0 over the action and drives the depth. The cosine of the half angle
    // runs from 1 to 0 and drives the width, so the two edges have changed places at the end.
    const float mz = std::sin(angle);
    const float mx = std::cos(angle / 2.0f);

    const Vec3 p = originalVertexAt(Vec2(1, 1));
    const Vec3 q = originalVertexAt(Vec2(0, 0));
    // a and b are the left column as drawn, c and d the right one; a mirrored grid swaps them.
    Vec2 a(0, 0), b(0, 1), c(1, 0), d(1, 1);
    float x = p.x;
    // x must be the coordinate of the right edge as drawn, so a mirrored grid takes it from column
    // 0.
    if (!(p.x > q.x)) {
        c = Vec2(0, 0);
        d = Vec2(0, 1);
        a = Vec2(1, 0);
        b = Vec2(1, 1);
        x = q.x;
    }
    // For a right edge at 200 and time 0.5, mx is about 0.707, so dx is about 58.6 and dz is 50.
    // The left column goes to x 58.6 and 50 forward in z, the right one to 141.4 and 50 back.
    const float dx = x - x * mx;
    const float dz = std::fabs(std::floor(x * mz * 0.25f));

    for (const Vec2& corner : {a, b}) {
        Vec3 v = originalVertexAt(corner);
        // Assigned rather than added: the turn counts on a picture whose left edge lies at x 0.
        v.x = dx;
        v.z += dz;
        storeVertex(corner, v);
    }
    for (const Vec2& corner : {c, d}) {
        Vec3 v = originalVertexAt(corner);
        v.x -= dx;
        v.z -= dz;
        storeVertex(corner, v);
    }
}

// FlipY3D

FlipY3D* FlipY3D::create(float duration) {
    // The inherited initWithDuration does the set-up, so the 1 x 1 grid rule holds here too.
    return createInitialised(new (std::nothrow) FlipY3D(), duration);
}

FlipY3D* FlipY3D::clone() const {
    return FlipY3D::create(_duration);
}

void FlipY3D::update(float time) {
    if (!targetGrid3D()) return;
    const float angle = effects3d_detail::kPi * time;
    const float mz = std::sin(angle);
    const float my = std::cos(angle / 2.0f);

    const Vec3 p = originalVertexAt(Vec2(1, 1));
    const Vec3 q = originalVertexAt(Vec2(0, 0));
    // a and c are the bottom row as drawn, b and d the top one; a mirrored grid swaps them.
    Vec2 a(0, 0), b(0, 1), c(1, 0), d(1, 1);
    float y = p.y;
    if (!(p.y > q.y)) {
        b = Vec2(0, 0);
        a = Vec2(0, 1);
        d = Vec2(1, 0);
        c = Vec2(1, 1);
        y = q.y;
    }
    // The same turn as in FlipX3D, taken along y. For a top edge at 100 and time 0.5, dy is about
    // 29.3 and dz is 25: the bottom row rises to 29.3 while the top one comes down to 70.7.
    const float dy = y - y * my;
    const float dz = std::fabs(std::floor(y * mz * 0.25f));

    for (const Vec2& corner : {a, c}) {
        Vec3 v = originalVertexAt(corner);
        v.y = dy;
        v.z += dz;
        storeVertex(corner, v);
    }
    for (const Vec2& corner : {b, d}) {
        Vec3 v = originalVertexAt(corner);
        v.y -= dy;
        v.z -= dz;
        storeVertex(corner, v);
    }
}

// Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createInitialised(new (std::nothrow) Lens3D(), duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    // The comparison has a tolerance, and a move within it is dropped without being stored. Later
    // positions are still compared with the last stored one, so a slow drift is picked up once it
    // adds up.
    if (!position.equalsWithin(_position)) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const {
    return Lens3D::create(_duration, _gridSize, _position, _radius);
}

// A start may install a fresh, flat grid (a repeated lens, for one): the lens is drawn again on it.
void Lens3D::startWithTarget(Node* target) {
    Grid3DAction::startWithTarget(target);
    _dirty = true;
}

void Lens3D::update(float time) {
    // Without a grid the flag stays set, so the lens is still drawn by the first update that finds
    // one.
    if (!_dirty || !targetGrid3D()) return;
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            const float r = (_position - Vec2(v.x, v.y)).length();
            // The strict test also keeps a radius of 0 away from the division below, since no
            // distance is less than 0.
            if (r < _radius) {
                float p = (_radius - r) / _radius;
                // Keeps log away from 0, where it would give minus infinity.
                if (p == 0.0f) p = 0.001f;
                // The exp and log pair raises p to the power of the lens effect. With radius 100,
                // distance 50 and effect 0.7, p is 0.5, rho about 61.6 and the change in z about
                // 43.1.
                const float rho = _radius * std::exp(std::log(p) * _lensEffect);
                if (r > 0.0f) v.z += (_concave ? -1.0f : 1.0f) * rho * _lensEffect;
            }
            // Vertices outside the circle are stored as well, which flattens what a lens at an
            // earlier position had raised.
            storeVertex(at, v);
        }
    }
    _dirty = false;
}

// Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    return createInitialised(new (std::nothrow) Ripple3D(), duration, gridSize, position, radius, waves,
                             amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const {
    return Ripple3D::create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time) {
    if (!targetGrid3D()) return;
    const float phi = effects3d_detail::phase(time, _waves);
    const float amplitude = _amplitude * _amplitudeRate;
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            const float r = (_position - Vec2(v.x, v.y)).length();
            if (r < _radius) {
                // s is measured inwards from the rim, so as the phase grows a crest moves to
                // smaller s, that is, outwards.
                const float s = _radius - r;
                const float fade = s / _radius;
                // Squaring the fade makes the waves die out smoothly at the rim. With radius 100,
                // distance 50, amplitude 40 and phase 0: s is 50, sin(5) is about -0.96, the fade
                // squared is 0.25 and z changes by about -9.6.
                v.z += std::sin(s * 0.1f + phi) * amplitude * (fade * fade);
            }
            // Storing the untouched vertices too returns them to rest when setPosition has moved
            // the ripple away from them.
            storeVertex(at, v);
        }
    }
}

// Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createInitialised(new (std::nothrow) Shaky3D(), duration, gridSize, range, shakeZ);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const {
    return Shaky3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

void Shaky3D::update(float time) {
    if (!targetGrid3D()) return;
    // A range of 0 would divide by zero: it shakes nothing. A negative range shakes as far as its
    // size, and the span is taken in 64 bits so that the largest ranges do not overflow.
    const int64_t range = std::llabs(static_cast<int64_t>(_randrange));
    const auto offset = [range]() -> float {
        if (range == 0) return 0.0f;
        // For a range of 3 the remainder is 0 to 5, so the offset is -3 to 2.
        return static_cast<float>(static_cast<int64_t>(std::rand()) % (2 * range) - range);
    };
    // Progress plays no part: each update draws new offsets from the original positions, so the
    // vertices jitter around their places and do not wander off.
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            v.x += offset();
            v.y += offset();
            if (_shakeZ) v.z += offset();
            storeVertex(at, v);
        }
    }
}

// Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createInitialised(new (std::nothrow) Liquid(), duration, gridSize, waves, amplitude);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const {
    return Liquid::create(_duration, _gridSize, _waves, _amplitude);
}

void Liquid::update(float time) {
    if (!targetGrid3D()) return;
    const float phi = effects3d_detail::phase(time, _waves);
    const float amplitude = _amplitude * _amplitudeRate;
    // Starting at 1 and stopping before the last index leaves out the border vertices. A grid with
    // a single column or row has no inner vertex, so nothing moves.
    for (int i = 1; i < gridColumns(); ++i) {
        for (int j = 1; j < gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            const Vec3 original = originalVertexAt(at);
            Vec3 v = original;
            // Both waves read the original coordinates, so the x shift does not feed into the y
            // shift as it can in Waves.
            v.x = original.x + std::sin(phi + original.x * 0.01f) * amplitude;
            v.y = original.y + std::sin(phi + original.y * 0.01f) * amplitude;
            storeVertex(at, v);
        }
    }
}

// Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool movesY,
                     bool movesX) {
    return createInitialised(new (std::nothrow) Waves(), duration, gridSize, waves, amplitude, movesY,
                             movesX);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool movesY, bool movesX) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _movesY = movesY;
    _movesX = movesX;
    return true;
}

Waves* Waves::clone() const {
    return Waves::create(_duration, _gridSize, _waves, _amplitude, _movesY, _movesX);
}

void Waves::update(float time) {
    if (!targetGrid3D()) return;
    const float phi = effects3d_detail::phase(time, _waves);
    const float amplitude = _amplitude * _amplitudeRate;
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            // v.y is still the original here, so on a regular grid a whole row shifts by the same
            // amount.
            if (_movesX) v.x += std::sin(phi + v.y * 0.01f) * amplitude;
            // With both flags the y wave follows the x the first wave already moved.
            if (_movesY) v.y += std::sin(phi + v.x * 0.01f) * amplitude;
            storeVertex(at, v);
        }
    }
}

// Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                     float amplitude) {
    return createInitialised(new (std::nothrow) Twirl(), duration, gridSize, position, twirls, amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const {
    return Twirl::create(_duration, _gridSize, _position, _twirls, _amplitude);
}

void Twirl::update(float time) {
    if (!targetGrid3D()) return;
    const Vec2 c = _position;
    // The cosine of a quarter turn plus the phase is minus the sine of the phase, so the twist
    // starts from 0 and comes back to 0 at the end. With 1 twirl and progress 0.25 the phase is pi
    // / 2 and turn is -1.
    const float turn = std::cos(1.5707964f + effects3d_detail::phase(time, _twirls));
    const float amplitude = 0.1f * _amplitude * _amplitudeRate;
    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 at(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = originalVertexAt(at);
            // The distance from the grid's centre, in cells.
            const Vec2 fromCentre(static_cast<float>(i) - _gridSize.width * 0.5f,
                                  static_cast<float>(j) - _gridSize.height * 0.5f);
            // The angle in radians grows with the distance in cells: 5 cells out, with turn -1 and
            // an amplitude of 1, it is -0.5. This distance is from the middle of the grid, while
            // the rotation below is around _position, which is in vertex coordinates.
            const float alpha = fromCentre.length() * turn * amplitude;
            const float sinA = std::sin(alpha);
            const float cosA = std::cos(alpha);
            // A plain rotation around c, clockwise for a positive alpha when y points up, so a
            // vertex keeps its distance from c. Both parts are worked out before v changes,
            // because each needs the old x and y.
            const float dx = sinA * (v.y - c.y) + cosA * (v.x - c.x);
            const float dy = cosA * (v.y - c.y) - sinA * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            storeVertex(at, v);
        }
    }
}

}  // namespace bolt
