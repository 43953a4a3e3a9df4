#pragma once

// Key frames of editor-made node animations. A frame holds one value of one node property at one
// frame index; its timeline enters it when playback reaches it (the value goes into the node, and a
// tweening frame notes the difference to the next key frame) and applies it between key frames
// with the fraction of the way to the next one.

#include <cstdint>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
class Node;
class Sprite;
}  // namespace bolt

namespace studio {
namespace timeline {

class ActionTimeline;
class Timeline;

class Frame : public bolt::Ref {
public:
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }

    virtual void setTimeline(Timeline* timeline);
    virtual Timeline* getTimeline() const { return _timeline.get(); }

    virtual void setNode(bolt::Node* node);
    virtual bolt::Node* getNode() const { return _node.get(); }

    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }

    // Whether a forward walk that steps over this frame still enters it (event frames).
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Writes the value into the node. nextFrame is the following key frame (the frame itself at the
    // last key frame) and is of the same kind; currentFrameIndex is where playback is.
    virtual void enterFrame(Frame* nextFrame, int currentFrameIndex) = 0;
    virtual void apply(float percent) {}
    // A new autoreleased frame of the same kind with the same values, without timeline or node.
    virtual Frame* clone() const = 0;

    // Reports this frame to the action that owns its timeline.
    virtual void fireFrameEvent();
    // Frame index and tween flag; null changes nothing.
    virtual void copyFrameProperties(const Frame* other);

protected:
    Frame() = default;

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    // Neither is owned (the timeline holds the frame, the node tree the action), and scripts can
    // point a frame at either: both read null once their object is gone.
    bolt::WeakRef<Timeline> _timeline;
    bolt::WeakRef<bolt::Node> _node;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    VisibleFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

private:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    TextureFrame() = default;

    // Keeps the node as a sprite too; a node that is no sprite gets no texture.
    void setNode(bolt::Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

private:
    bolt::WeakRef<bolt::Sprite> _sprite;
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    RotationFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

private:
    float _rotation = 0.0f;
    float _betweenRotation = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    SkewFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }

protected:
    // The node setters of this kind: skew, or rotation skew for the derived kind.
    virtual void writeSkews(float skewX, float skewY);
    void copySkewsTo(SkewFrame* frame) const;

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    RotationSkewFrame() = default;

    Frame* clone() const override;

protected:
    void writeSkews(float skewX, float skewY) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    PositionFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setPosition(const bolt::Vec2& position) { _position = position; }
    const bolt::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    float getX() const { return _position.x; }
    void setY(float y) { _position.y = y; }
    float getY() const { return _position.y; }

private:
    bolt::Vec2 _position{0.0f, 0.0f};
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    ScaleFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setScale(float scale) {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    AnchorPointFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setAnchorPoint(const bolt::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    const bolt::Vec2& getAnchorPoint() const { return _anchorPoint; }

private:
    bolt::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Starts, or shows one frame of, the timeline action that runs on the frame's node under the
// node's own tag: a nested layout's animation driven from the outer one.
class InnerActionFrame : public Frame {
public:
    enum InnerActionType { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

    // The animation name that stands for the whole inner action.
    static const char* const AnimationAllName;

    static InnerActionFrame* create();
    InnerActionFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }
    bool isEnterWithName() const { return _enterWithName; }

    // A frame plays either a range or a named animation. Setting the one its mode does not use is a
    // caller's slip (scripts reach these setters): it is logged and changes nothing. They answer
    // whether the value was taken.
    bool setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return _startFrameIndex; }
    bool setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return _endFrameIndex; }
    bool setAnimationName(const std::string& animationName);
    const std::string& getAnimationName() const { return _animationName; }

private:
    int _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    ColorFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setColor(const bolt::Color3B& color) { _color = color; }
    const bolt::Color3B& getColor() const { return _color; }

private:
    bolt::Color3B _color{255, 255, 255};
    int32_t _betweenRed = 0;
    int32_t _betweenGreen = 0;
    int32_t _betweenBlue = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();
    AlphaFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() const override;

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

private:
    uint8_t _alpha = 255;
    int32_t _betweenAlpha = 0;
};

// Reports its event name to the owning action when playback reaches or passes it.
class EventFrame : public Frame {
public:
    // Made with create, the frame is entered when passed; a plain construction needs init.
    static EventFrame* create();
    EventFrame() = default;
    void init();

    // Keeps the owning action of the frame's timeline, which decides the range events fire in.
    void setNode(bolt::Node* node) override;
    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

private:
    std::string _event;
    bolt::WeakRef<ActionTimeline> _action;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    ZOrderFrame() = default;

    void enterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() const override;

    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

private:
    int _zOrder = 0;
};

}  // namespace timeline
}  // namespace studio
