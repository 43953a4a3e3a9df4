#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/SurfaceView.h"

namespace sim {

// A native view laid over the game's surface view that does not take the keyboard: a web page, a
// movie. It keeps what the platform's views keep (a frame in the surface view's points, hidden,
// opaque, background colour, whether it takes touches) and its own plain subviews, and counts
// the frames assigned to it so that tests see when it was moved. Main thread only.
class OverlayView : public NativeView {
public:
    struct Color {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
        bool operator==(const Color& other) const {
            return r == other.r && g == other.g && b == other.b && a == other.a;
        }
    };
    static constexpr Color kClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr Color kWhiteColor{1.0f, 1.0f, 1.0f, 1.0f};

    explicit OverlayView(std::string className);
    // Leaves its surface view first: the surface view does not own its subviews.
    ~OverlayView() override;

    bool canBecomeFirstResponder() override { return false; }

    const ViewRect& frame() const { return _frame; }
    void setFrame(const ViewRect& frame);
    // How many times a frame was assigned.
    int frameAssignments() const { return _frameAssignments; }

    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isOpaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }
    const Color& backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const Color& color) { _backgroundColor = color; }
    bool isUserInteractionEnabled() const { return _userInteraction; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }

    // The surface view this view is on, or null.
    SurfaceView* superview() const { return _superview; }
    void addToSurfaceView(SurfaceView& surface);
    void removeFromSuperview();
    void superviewGone() override { _superview = nullptr; }

    // Plain subviews, owned by this view.
    OverlayView& addOwnSubview(const std::string& className);
    const std::vector<std::unique_ptr<OverlayView>>& ownSubviews() const { return _ownSubviews; }

private:
    ViewRect _frame;
    int _frameAssignments = 0;
    bool _hidden = false;
    bool _opaque = true;
    Color _backgroundColor = kWhiteColor;
    bool _userInteraction = true;
    SurfaceView* _superview = nullptr;
    std::vector<std::unique_ptr<OverlayView>> _ownSubviews;
};

}  // namespace sim
