/*
 * Gives timeline tests something to observe. RecordingNode overrides Node setters, appends each
 * call as text to a Journal and then passes the value to Node, while frameAt and timelineOf build
 * the frames and timelines that drive such nodes. Nodes hold the journal by pointer, so several
 * can share one, and the order of calls across them is kept.
 */
#pragma once

// What the timeline tests share: a node that writes every property a key frame sets into a journal,
// and short ways to build timelines of frames.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/editor-support/timeline/Frame.h"
#include "bolt/editor-support/timeline/Timeline.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace timeline {
namespace timeline_test {

using Journal = std::vector<std::string>;

// Formats with %g, so whole numbers carry no decimals and at most six significant digits remain:
// 10.0f gives "10" and 0.5f gives "0.5". Expected journal texts have to be written in that form.
inline std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Journals "<label>.<property>=<value>" for each setter a frame calls, then stores the value.
class RecordingNode : public bolt::Node {
public:
    static RecordingNode* create(const std::string& label, Journal* journal, int actionTag = -1) {
        auto* node = new RecordingNode(label, journal);
        // The autorelease pool takes over the reference from new, so a test that needs the node
        // beyond the pool's next drain must retain it or give it a parent.
        node->autorelease();
        // Zero is a valid tag. A negative one, the default, leaves the node without timeline data.
        if (actionTag >= 0) node->setUserObject(ActionTimelineData::create(actionTag));
        return node;
    }

    void setVisible(bool visible) override {
        note("visible", visible ? "true" : "false");
        Node::setVisible(visible);
    }
    void setRotation(float rotation) override {
        note("rotation", number(rotation));
        Node::setRotation(rotation);
    }
    void setSkewX(float skew) override {
        note("skewX", number(skew));
        Node::setSkewX(skew);
    }
    void setSkewY(float skew) override {
        note("skewY", number(skew));
        Node::setSkewY(skew);
    }
    void setRotationSkewX(float skew) override {
        note("rotationSkewX", number(skew));
        Node::setRotationSkewX(skew);
    }
    void setRotationSkewY(float skew) override {
        note("rotationSkewY", number(skew));
        Node::setRotationSkewY(skew);
    }
    void setPosition(const bolt::Vec2& position) override {
        note("position", number(position.x) + "," + number(position.y));
        Node::setPosition(position);
    }
    void setScaleX(float scale) override {
        note("scaleX", number(scale));
        Node::setScaleX(scale);
    }
    void setScaleY(float scale) override {
        note("scaleY", number(scale));
        Node::setScaleY(scale);
    }
    void setAnchorPoint(const bolt::Vec2& anchor) override {
        note("anchor", number(anchor.x) + "," + number(anchor.y));
        Node::setAnchorPoint(anchor);
    }
    void setColor(const bolt::Color3B& color) override {
        note("color", number(color.r) + "," + number(color.g) + "," + number(color.b));
        Node::setColor(color);
    }
    void setOpacity(uint8_t opacity) override {
        // Going through number() prints the byte as a numeral; appended directly to a string it
        // would become a single character.
        note("opacity", number(opacity));
        Node::setOpacity(opacity);
    }
    void setLocalZOrder(int z) override {
        note("z", number(z));
        Node::setLocalZOrder(z);
    }

private:
    RecordingNode(std::string label, Journal* journal) : _label(std::move(label)), _journal(journal) {}
    void note(const char* property, const std::string& value) {
        if (_journal != nullptr) _journal->push_back(_label + "." + property + "=" + value);
    }

    std::string _label;
    // Not owned: it must outlive every setter call on the node. Null turns journaling off while
    // values are still stored.
    Journal* _journal;
};

// A timeline with the given action tag holding the frames, in order.
inline Timeline* timelineOf(int actionTag, std::initializer_list<Frame*> frames) {
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(actionTag);
    for (Frame* frame : frames) timeline->addFrame(frame);
    return timeline;
}

// T needs a static create() as well as setFrameIndex and setTween. The result has T's own type, so
// a test can set further properties before handing the frame to timelineOf.
template <class T>
T* frameAt(unsigned int index, bool tween = true) {
    T* frame = T::create();
    frame->setFrameIndex(index);
    frame->setTween(tween);
    return frame;
}

}  // namespace timeline_test
}  // namespace timeline
}  // namespace studio
