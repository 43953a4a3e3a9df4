#pragma once

namespace bolt {

class Scene;

// What the director's scene switch needs of a transition scene. Transitions live in a higher
// library, which implements this and hands it down through NodeHooks::asTransition.
//
// The switch alone sends a transition's two scenes their enter, exit and cleanup calls; the
// transition only moves and draws them. It plays at most once: the switch begins it when it
// becomes the running scene straight from the scene it was made over, and stops it when it is
// no longer the running scene (it handed over, or was left before its end). A transition that
// cannot play, or has played already, ends at once wherever it shows again: its incoming scene
// takes its place.
class SceneTransition {
public:
    // The scene it goes to; the scene it goes from (what ran when it was made, or an empty scene).
    virtual Scene* getTransitionInScene() const = 0;
    virtual Scene* getTransitionOutScene() const = 0;
    // Whether the switch began it once (playing, handed over or stopped since).
    virtual bool hasBegun() const = 0;
    // Called before the switch enters it to play: entering, it sets up and starts its actions.
    virtual void beginPlaying() = 0;
    // It no longer plays: what it started stops, both scenes are put back in place and shown, and
    // nothing it scheduled hands over any more. Also for one that never began, which then never
    // will. Runs no script code.
    virtual void stopPlaying() = 0;

protected:
    ~SceneTransition() = default;
};

}  // namespace bolt
