#pragma once

// The key frames of one animated property of one node, and the two ways playback reaches a frame
// index in them: a jump (binary search) and a forward step that also enters the passed frames that
// ask for it (event frames).

#include <cstdint>

#include "bolt/editor-support/timeline/Frame.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace timeline {

class ActionTimeline;

class Timeline : public bolt::Ref {
public:
    static Timeline* create();
    Timeline() = default;
    ~Timeline() override;

    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

    // Callers add frames in ascending frame-index order; nothing sorts them. A frame that joins
    // takes this timeline and its node; one that leaves forgets both.
    virtual const bolt::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }

    // Binds the node (keeping it alive while bound) and hands it to every frame.
    virtual void setNode(bolt::Node* node);
    virtual bolt::Node* getNode() const { return _node.get(); }

    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline.get(); }

    // Same tag and cloned frames; no node, no owner, playback from the start.
    virtual Timeline* clone() const;

protected:
    virtual void applyKeyFrame(int frameIndex);
    virtual void searchKeyFrame(int frameIndex);
    virtual void advanceKeyFrame(int frameIndex);

    unsigned int frameIndexAt(int position) const { return _frames.at(position)->getFrameIndex(); }
    void enterCurrentKeyFrame(Frame* from, Frame* to, int frameIndex);
    void resetPlayback();
    // Takes the frame in: it points at this timeline and its node.
    void adopt(Frame* frame);

    bolt::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;  // not retained: one of _frames
    int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    int _betweenDuration = 0;
    int _actionTag = 0;
    // The owner, which a script may also set: not retained, and null once the owner is gone.
    bolt::WeakRef<ActionTimeline> _actionTimeline;
    // Retained: a script may remove the node from its tree while the action still drives it, and
    // the frames write into it through this timeline.
    bolt::RefPtr<bolt::Node> _node;
};

}  // namespace timeline
}  // namespace studio
