/*
 * Maintains the three statistics labels and the timings they show. buildStatsLabels makes all of
 * them or none, updateStatsLabels refreshes and visits them each time it runs while they are
 * displayed, and measureFrameTime supplies the smoothed frame cost printed beside the frame rate.
 */
#include <cstdio>
#include <string>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/math/NumberCast.h"
#include "sim/Clock.h"

namespace bolt {

namespace director_stats_detail {
// How often the frame-rate text is refreshed, in seconds.
constexpr float kFrameRateRefresh = 0.1f;

// The format must take exactly two doubles. Text beyond 63 characters is cut off, not written past
// the buffer.
std::string formatText(const char* format, double a, double b) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

std::string formatCount(const char* format, unsigned long count) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, count);
    return buffer;
}
}  // namespace director_stats_detail

// The pointers are cleared even when no release entry is installed, so a later build starts
// afresh.
void Director::releaseStatsLabels() {
    auto release = statsLabelHooks().release;
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label && release) release(*label);
        *label = nullptr;
    }
}

void Director::buildStatsLabels() {
    const StatsLabelHooks& hooks = statsLabelHooks();
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";

    if (_FPSLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        // A rebuild keeps what the labels show.
        if (hooks.getString) {
            // The texts have to be read before releaseStatsLabels lets go of the labels.
            if (_FPSLabel) fpsText = hooks.getString(_FPSLabel);
            if (_drawnBatchesLabel) batchesText = hooks.getString(_drawnBatchesLabel);
            if (_drawnVerticesLabel) verticesText = hooks.getString(_drawnVerticesLabel);
        }
        releaseStatsLabels();
        if (_textureCache && hooks.discardDigitTexture) hooks.discardDigitTexture(_textureCache);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    if (!hooks.create) return;
    const float scale = usableContentScaleFactor(_contentScaleFactor);
    _FPSLabel = hooks.create(fpsText, scale);
    _drawnBatchesLabel = hooks.create(batchesText, scale);
    _drawnVerticesLabel = hooks.create(verticesText, scale);
    if (!_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        // All three or none: the display needs every one of them.
        releaseStatsLabels();
        return;
    }

    if (hooks.setPosition) {
        const Vec2 origin = getVisibleOrigin();
        // Dividing by the scale keeps the rows 22 pixels apart: at scale 2 the spacing is 11
        // points, with the rows at 0, 11 and 22 above the visible origin.
        const float spacing = static_cast<float>(clampToInteger<int>(22.0f / scale));
        hooks.setPosition(_drawnVerticesLabel, Vec2(0, 2 * spacing) + origin);
        hooks.setPosition(_drawnBatchesLabel, Vec2(0, spacing) + origin);
        hooks.setPosition(_FPSLabel, origin);
    }
}

void Director::updateStatsLabels() {
    // Time adds up even while the labels are hidden, so the frame-rate text is usually due for a
    // refresh as soon as they are shown.
    _accumDt += _deltaTime;

    const StatsLabelHooks& hooks = statsLabelHooks();
    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;

    // One slow frame moves the rate only partly: from a steady 1/60 s, a frame of 0.1 s gives 0.01
    // + 0.015 = 0.025 s, shown as 40 rather than 10. The test below avoids dividing by zero.
    _smoothedDelta = _deltaTime * 0.1f + _smoothedDelta * 0.9f;
    if (_smoothedDelta > 0.0f) _frameRate = 1.0f / _smoothedDelta;

    if (_accumDt > director_stats_detail::kFrameRateRefresh) {
        if (hooks.setString) {
            hooks.setString(_FPSLabel,
                            director_stats_detail::formatText("%.1f / %.3f", _frameRate, _secondsPerFrame));
        }
        _accumDt = 0.0f;
    }

    const RendererHooks& renderer = rendererHooks();
    if (_renderer && renderer.getDrawnBatches) {
        unsigned long batches = renderer.getDrawnBatches(_renderer);
        // Text is set only when the count changes, and the shown count moves only when the text
        // was really set. A rebuild keeps the texts, so the two still agree afterwards.
        if (batches != _shownBatches && hooks.setString) {
            hooks.setString(_drawnBatchesLabel, director_stats_detail::formatCount("GL calls:%6lu", batches));
            _shownBatches = batches;
        }
    }
    if (_renderer && renderer.getDrawnVertices) {
        unsigned long vertices = renderer.getDrawnVertices(_renderer);
        if (vertices != _shownVertices && hooks.setString) {
            hooks.setString(_drawnVerticesLabel,
                            director_stats_detail::formatCount("GL verts:%6lu", vertices));
            _shownVertices = vertices;
        }
    }

    if (_renderer && hooks.visit) {
        hooks.visit(_drawnVerticesLabel, _renderer, Mat4::IDENTITY, 0);
        hooks.visit(_drawnBatchesLabel, _renderer, Mat4::IDENTITY, 0);
        hooks.visit(_FPSLabel, _renderer, Mat4::IDENTITY, 0);
    }
}

void Director::measureFrameTime() {
    // From the start of this frame, so the cost includes the buffer swap.
    const float frameTime = static_cast<float>(sim::currentClock().now() - _lastUpdate);
    // A tenth of the new frame and nine tenths of the old average: 0.020 after 0.010 gives 0.011.
    _secondsPerFrame = 0.1f * frameTime + 0.9f * _previousSecondsPerFrame;
    _previousSecondsPerFrame = _secondsPerFrame;
}

}  // namespace bolt
