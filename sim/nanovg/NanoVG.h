#pragma once

// A small vector-path API for the vector-drawing nodes. Paths are built and filled or stroked
// with anti-aliased edges into an image the size of the frame (coordinates in points, origin at
// the top left, y growing downwards); nvgEndFrame draws what the frame covered over the current
// GL viewport, blended as premultiplied alpha, and leaves the GL state as it found it.
// Main thread only, with the GL context current.

struct NVGcontext;

struct NVGcolor {
    float r;
    float g;
    float b;
    float a;
};

enum NVGcreateFlags {
    // Anti-aliased edges; without it every pixel is either in or out.
    NVG_ANTIALIAS = 1 << 0,
    // Overlapping parts of a stroke are drawn once (always so here).
    NVG_STENCIL_STROKES = 1 << 1,
};

// Arc directions, as seen on screen with y downwards.
enum NVGwinding {
    NVG_CCW = 1,
    NVG_CW = 2,
};

// Null when there is no current GL context or its drawing program cannot be built.
NVGcontext* nvgCreateGL2(int flags);

// Starts a frame of width × height points, `devicePixelRatio` pixels per point: the image is
// emptied, the path is emptied and the paint is reset (fill white, stroke black, stroke width 1).
void nvgBeginFrame(NVGcontext* context, float windowWidth, float windowHeight, float devicePixelRatio);
// Draws the frame's image into the bound framebuffer.
void nvgEndFrame(NVGcontext* context);

void nvgBeginPath(NVGcontext* context);
void nvgMoveTo(NVGcontext* context, float x, float y);
void nvgLineTo(NVGcontext* context, float x, float y);
void nvgQuadTo(NVGcontext* context, float cx, float cy, float x, float y);
void nvgBezierTo(NVGcontext* context, float c1x, float c1y, float c2x, float c2y, float x, float y);
void nvgClosePath(NVGcontext* context);
void nvgRect(NVGcontext* context, float x, float y, float w, float h);
void nvgCircle(NVGcontext* context, float cx, float cy, float r);
// From angle a0 to a1 (radians, 0 along +x, growing towards +y); a sweep of a full turn or more
// is a full circle. Joined to the path's current point by a line when there is one.
void nvgArc(NVGcontext* context, float cx, float cy, float r, float a0, float a1, int dir);

// Components are clamped to 0..1.
void nvgFillColor(NVGcontext* context, NVGcolor color);
void nvgStrokeColor(NVGcontext* context, NVGcolor color);
void nvgStrokeWidth(NVGcontext* context, float width);

// Draw the current path; it stays the current path.
void nvgFill(NVGcontext* context);
void nvgStroke(NVGcontext* context);
