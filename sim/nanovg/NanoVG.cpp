#include "sim/nanovg/NanoVG.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "sim/nanovg/FrameCompositor.h"

namespace {

// A frame is at most this many pixels along each side, whatever size it is asked for.
constexpr int kMaxFramePixels = 8192;
constexpr double kTwoPi = 6.283185307179586;

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const PixelBox& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v < 1.0f ? v : 1.0f;
}

bool finite(float v) { return std::isfinite(v); }

// Coordinates, radii and widths are held within ±65536 points (not a number reads 0): far beyond
// any frame, inside what the rasteriser's fixed-point numbers hold, and a circle or a stroke at
// that size still takes few enough segments to draw at once.
constexpr double kMaxCoordinate = 65536.0;
double bounded(float v) {
    if (std::isnan(v)) return 0.0;
    return std::min(std::max(static_cast<double>(v), -kMaxCoordinate), kMaxCoordinate);
}

}  // namespace

// The image of one frame and the paint state; the path lives in the Cairo context.
struct NVGcontext {
    int flags = 0;
    sim::nanovg_detail::FrameCompositor compositor;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    int width = 0;   // pixels
    int height = 0;  // pixels
    double pixelRatio = 1.0;
    NVGcolor fill{1, 1, 1, 1};
    NVGcolor stroke{0, 0, 0, 1};
    float strokeWidth = 1.0f;
    // The pixels painted since the frame began, which the end of the frame uploads and the next
    // frame clears.
    PixelBox painted;
    bool inFrame = false;
    // The path's circles, kept beside the Cairo path: Cairo strokes a circle narrower than its
    // line as a ring with a hole, where the stroke must cover everything within half the width.
    struct Circle {
        double x, y, r;
    };
    std::vector<Circle> circles;
};

namespace {

bool drawable(const NVGcontext* ctx) { return ctx && ctx->inFrame && ctx->cairo; }

void releaseImage(NVGcontext* ctx) {
    if (ctx->cairo) cairo_destroy(ctx->cairo);
    if (ctx->surface) cairo_surface_destroy(ctx->surface);
    ctx->cairo = nullptr;
    ctx->surface = nullptr;
    ctx->width = ctx->height = 0;
    ctx->painted = PixelBox{};
}

// Keeps an image of the given pixel size, emptied where the last frame painted.
bool prepareImage(NVGcontext* ctx, int width, int height) {
    // A Cairo context that met an error (a path with coordinates it cannot hold) stays in error:
    // such an image is made again.
    if (ctx->surface && (ctx->width != width || ctx->height != height || cairo_status(ctx->cairo) != CAIRO_STATUS_SUCCESS))
        releaseImage(ctx);
    if (!ctx->surface) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return false;
        }
        cairo_t* cairo = cairo_create(surface);
        if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cairo);
            cairo_surface_destroy(surface);
            return false;
        }
        ctx->surface = surface;
        ctx->cairo = cairo;
        ctx->width = width;
        ctx->height = height;
        return true;  // a new image starts transparent
    }
    if (!ctx->painted.empty()) {
        cairo_save(ctx->cairo);
        cairo_identity_matrix(ctx->cairo);
        cairo_new_path(ctx->cairo);
        cairo_set_operator(ctx->cairo, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(ctx->cairo, ctx->painted.x0, ctx->painted.y0, ctx->painted.x1 - ctx->painted.x0,
                        ctx->painted.y1 - ctx->painted.y0);
        cairo_fill(ctx->cairo);
        cairo_restore(ctx->cairo);
        ctx->painted = PixelBox{};
    }
    return true;
}

// The pixels a fill or stroke with these user-space extents can touch, with a pixel of margin for
// the anti-aliased edge.
void notePainted(NVGcontext* ctx, double x0, double y0, double x1, double y1) {
    cairo_user_to_device(ctx->cairo, &x0, &y0);
    cairo_user_to_device(ctx->cairo, &x1, &y1);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (!(x1 > x0) || !(y1 > y0)) return;
    const auto clampTo = [](double v, int limit) {
        return static_cast<int>(std::min(std::max(v, 0.0), static_cast<double>(limit)));
    };
    PixelBox box;
    box.x0 = clampTo(std::floor(x0) - 1.0, ctx->width);
    box.y0 = clampTo(std::floor(y0) - 1.0, ctx->height);
    box.x1 = clampTo(std::ceil(x1) + 1.0, ctx->width);
    box.y1 = clampTo(std::ceil(y1) + 1.0, ctx->height);
    ctx->painted.add(box);
}

void setSource(cairo_t* cairo, const NVGcolor& c) { cairo_set_source_rgba(cairo, c.r, c.g, c.b, c.a); }

// What a path can paint, from its control points: Cairo's exact fill and stroke extents tessellate
// the whole path first, which for large or overlapping circles cost far more than drawing them.
void notePathPainted(NVGcontext* ctx, double reach) {
    if (!cairo_has_current_point(ctx->cairo)) return;  // an empty path paints nothing
    double x0, y0, x1, y1;
    cairo_path_extents(ctx->cairo, &x0, &y0, &x1, &y1);
    notePainted(ctx, x0 - reach, y0 - reach, x1 + reach, y1 + reach);
}

// The frame in user space, with two pixels of margin for the anti-aliased edge: geometry beyond it
// is never seen.
struct UserBox {
    double x0, y0, x1, y1;
};
UserBox visibleBox(const NVGcontext* ctx) {
    const double margin = 2.0 / ctx->pixelRatio;
    return {-margin, -margin, ctx->width / ctx->pixelRatio + margin, ctx->height / ctx->pixelRatio + margin};
}

// Whether the disc of radius r around (x, y) reaches into the box, and whether it holds all of it.
bool discMeetsBox(double x, double y, double r, const UserBox& box) {
    const double dx = x - std::min(std::max(x, box.x0), box.x1);
    const double dy = y - std::min(std::max(y, box.y0), box.y1);
    return dx * dx + dy * dy <= r * r;
}
bool discHoldsBox(double x, double y, double r, const UserBox& box) {
    const double dx = std::max(std::fabs(x - box.x0), std::fabs(x - box.x1));
    const double dy = std::max(std::fabs(y - box.y0), std::fabs(y - box.y1));
    return dx * dx + dy * dy <= r * r;
}

// One circle's edge as a closed sub-path, in Cairo's positive direction (the inner edge of a ring
// the other way round). Only what the frame shows is tessellated: a circle beyond the frame adds
// nothing, and one around the whole frame adds the frame's box, whatever its radius.
void addCircle(NVGcontext* ctx, double x, double y, double r, bool inner) {
    const UserBox box = visibleBox(ctx);
    if (!discMeetsBox(x, y, r, box)) return;
    cairo_new_sub_path(ctx->cairo);
    if (discHoldsBox(x, y, r, box)) {
        if (inner) {
            cairo_move_to(ctx->cairo, box.x0, box.y0);
            cairo_line_to(ctx->cairo, box.x0, box.y1);
            cairo_line_to(ctx->cairo, box.x1, box.y1);
            cairo_line_to(ctx->cairo, box.x1, box.y0);
        } else {
            cairo_rectangle(ctx->cairo, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        }
    } else if (inner) {
        cairo_arc_negative(ctx->cairo, x, y, r, kTwoPi, 0.0);
    } else {
        cairo_arc(ctx->cairo, x, y, r, 0.0, kTwoPi);
    }
    cairo_close_path(ctx->cairo);
}

}  // namespace

namespace {

// The path as it was before the circles were drawn into it: kept and put back, since drawing
// leaves the path in place.
class CirclesInPath {
public:
    explicit CirclesInPath(NVGcontext* ctx) : _ctx(ctx), _saved(cairo_copy_path(ctx->cairo)) {}
    ~CirclesInPath() {
        cairo_new_path(_ctx->cairo);
        if (_saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(_ctx->cairo, _saved);
        cairo_path_destroy(_saved);
    }
    CirclesInPath(const CirclesInPath&) = delete;
    CirclesInPath& operator=(const CirclesInPath&) = delete;

private:
    NVGcontext* _ctx;
    cairo_path_t* _saved;
};

}  // namespace

NVGcontext* nvgCreateGL2(int flags) {
    auto* ctx = new (std::nothrow) NVGcontext();
    if (!ctx) return nullptr;
    if (!ctx->compositor.init()) {
        delete ctx;
        return nullptr;
    }
    ctx->flags = flags;
    return ctx;
}

void nvgBeginFrame(NVGcontext* ctx, float windowWidth, float windowHeight, float devicePixelRatio) {
    if (!ctx) return;
    ctx->inFrame = false;
    ctx->fill = NVGcolor{1, 1, 1, 1};
    ctx->stroke = NVGcolor{0, 0, 0, 1};
    ctx->strokeWidth = 1.0f;
    const double ratio = (finite(devicePixelRatio) && devicePixelRatio > 0.0f) ? devicePixelRatio : 1.0;
    const double w = finite(windowWidth) ? std::ceil(windowWidth * ratio) : 0.0;
    const double h = finite(windowHeight) ? std::ceil(windowHeight * ratio) : 0.0;
    if (!(w >= 1.0) || !(h >= 1.0)) return;  // nothing to draw into: the frame draws nothing
    const int width = static_cast<int>(std::min(w, static_cast<double>(kMaxFramePixels)));
    const int height = static_cast<int>(std::min(h, static_cast<double>(kMaxFramePixels)));
    if (!prepareImage(ctx, width, height)) return;
    ctx->pixelRatio = ratio;
    cairo_identity_matrix(ctx->cairo);
    cairo_scale(ctx->cairo, ratio, ratio);
    cairo_new_path(ctx->cairo);
    cairo_set_operator(ctx->cairo, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(ctx->cairo, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_cap(ctx->cairo, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(ctx->cairo, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(ctx->cairo, 10.0);
    cairo_set_antialias(ctx->cairo, (ctx->flags & NVG_ANTIALIAS) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    ctx->inFrame = true;
}

void nvgEndFrame(NVGcontext* ctx) {
    if (!drawable(ctx)) return;
    ctx->inFrame = false;
    if (ctx->painted.empty()) return;
    cairo_surface_flush(ctx->surface);
    const PixelBox& box = ctx->painted;
    ctx->compositor.draw(cairo_image_surface_get_data(ctx->surface), cairo_image_surface_get_stride(ctx->surface),
                         ctx->width, ctx->height, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

void nvgBeginPath(NVGcontext* ctx) {
    if (!drawable(ctx)) return;
    cairo_new_path(ctx->cairo);
    ctx->circles.clear();
}

void nvgMoveTo(NVGcontext* ctx, float x, float y) {
    if (drawable(ctx)) cairo_move_to(ctx->cairo, bounded(x), bounded(y));
}

void nvgLineTo(NVGcontext* ctx, float x, float y) {
    if (drawable(ctx)) cairo_line_to(ctx->cairo, bounded(x), bounded(y));
}

void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y) {
    if (!drawable(ctx)) return;
    const double qx = bounded(cx), qy = bounded(cy), ex = bounded(x), ey = bounded(y);
    // Raised to the cubic with the same curve; without a current point it starts at the control point.
    if (!cairo_has_current_point(ctx->cairo)) cairo_move_to(ctx->cairo, qx, qy);
    double x0 = 0.0, y0 = 0.0;
    cairo_get_current_point(ctx->cairo, &x0, &y0);
    cairo_curve_to(ctx->cairo, x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0), ex + 2.0 / 3.0 * (qx - ex),
                   ey + 2.0 / 3.0 * (qy - ey), ex, ey);
}

void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (drawable(ctx)) {
        cairo_curve_to(ctx->cairo, bounded(c1x), bounded(c1y), bounded(c2x), bounded(c2y), bounded(x), bounded(y));
    }
}

void nvgClosePath(NVGcontext* ctx) {
    if (drawable(ctx)) cairo_close_path(ctx->cairo);
}

void nvgRect(NVGcontext* ctx, float x, float y, float w, float h) {
    if (!drawable(ctx)) return;
    const double x0 = bounded(x), y0 = bounded(y);
    const double x1 = std::min(std::max(x0 + bounded(w), -kMaxCoordinate), kMaxCoordinate);
    const double y1 = std::min(std::max(y0 + bounded(h), -kMaxCoordinate), kMaxCoordinate);
    cairo_rectangle(ctx->cairo, x0, y0, x1 - x0, y1 - y0);
}

void nvgCircle(NVGcontext* ctx, float cx, float cy, float r) {
    if (drawable(ctx)) ctx->circles.push_back({bounded(cx), bounded(cy), std::max(bounded(r), 0.0)});
}

void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir) {
    if (!drawable(ctx) || !finite(a0) || !finite(a1)) return;
    double sweep = static_cast<double>(a1) - static_cast<double>(a0);
    if (dir == NVG_CW) {
        if (std::fabs(sweep) >= kTwoPi) {
            sweep = kTwoPi;
        } else if (sweep < 0.0) {
            sweep += kTwoPi;
        }
    } else {
        if (std::fabs(sweep) >= kTwoPi) {
            sweep = -kTwoPi;
        } else if (sweep > 0.0) {
            sweep -= kTwoPi;
        }
    }
    // Started within a turn, so that a large start angle keeps the sweep's precision.
    const double start = std::fmod(static_cast<double>(a0), kTwoPi);
    const double x = bounded(cx), y = bounded(cy), radius = std::max(bounded(r), 0.0);
    if (sweep >= 0.0) {
        cairo_arc(ctx->cairo, x, y, radius, start, start + sweep);
    } else {
        cairo_arc_negative(ctx->cairo, x, y, radius, start, start + sweep);
    }
}

void nvgFillColor(NVGcontext* ctx, NVGcolor color) {
    if (ctx) ctx->fill = NVGcolor{clamp01(color.r), clamp01(color.g), clamp01(color.b), clamp01(color.a)};
}

void nvgStrokeColor(NVGcontext* ctx, NVGcolor color) {
    if (ctx) ctx->stroke = NVGcolor{clamp01(color.r), clamp01(color.g), clamp01(color.b), clamp01(color.a)};
}

void nvgStrokeWidth(NVGcontext* ctx, float width) {
    if (ctx) ctx->strokeWidth = static_cast<float>(std::max(bounded(width), 0.0));
}

void nvgFill(NVGcontext* ctx) {
    if (!drawable(ctx)) return;
    CirclesInPath circles(ctx);
    for (const NVGcontext::Circle& c : ctx->circles) addCircle(ctx, c.x, c.y, c.r, false);
    setSource(ctx->cairo, ctx->fill);
    notePathPainted(ctx, 0.0);
    cairo_fill(ctx->cairo);
}

void nvgStroke(NVGcontext* ctx) {
    if (!drawable(ctx) || ctx->strokeWidth <= 0.0f) return;
    const double halfWidth = ctx->strokeWidth / 2.0;
    setSource(ctx->cairo, ctx->stroke);
    cairo_set_line_width(ctx->cairo, ctx->strokeWidth);
    // A mitred join reaches out up to the miter limit times half the width.
    notePathPainted(ctx, halfWidth * cairo_get_miter_limit(ctx->cairo));
    cairo_stroke_preserve(ctx->cairo);
    if (ctx->circles.empty()) return;
    // Each circle's stroke is the ring between r - w/2 and r + w/2, a disc when the line is wider
    // than the circle. The inner edge runs the other way round, so that rings union under the
    // non-zero rule.
    CirclesInPath circles(ctx);
    cairo_new_path(ctx->cairo);
    for (const NVGcontext::Circle& c : ctx->circles) {
        addCircle(ctx, c.x, c.y, c.r + halfWidth, false);
        if (c.r > halfWidth) addCircle(ctx, c.x, c.y, c.r - halfWidth, true);
    }
    notePathPainted(ctx, 0.0);
    cairo_fill(ctx->cairo);
}
