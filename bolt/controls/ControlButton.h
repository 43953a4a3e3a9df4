/*
 * Declares a control whose look is looked up by state: titles, colours, labels and backgrounds
 * live in four tables keyed by a plain integer, with state 1 as the common fallback. Setters fill
 * the tables, and needsLayout turns the entries of the current state into the label and background
 * on show. The size follows the title and its margins, or a preferred size once one is given. The
 * touch handlers override those of the base class, which claim nothing, and report presses through
 * its target-actions.
 */
#pragma once

#include <string>
#include <unordered_map>

#include "bolt/controls/Control.h"
#include "bolt/foundation/RefMap.h"

namespace bolt {

class Label;
class SpriteFrame;

namespace ui {
class Scale9Sprite;
}

namespace extension {

// A push button: a title label over a nine-slice background, both chosen per state, sized around
// them, zooming slightly while pressed.
class ControlButton : public Control {
public:
    static ControlButton* create();
    // Initialisation fails unless the node implements LabelProtocol and the background is not
    // null.
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* sprite);

    // The state's title, else state 1's, else empty.
    virtual std::string getTitleForState(int state);
    // An empty title removes the state's own, so the state falls back to state 1's.
    virtual void setTitleForState(const std::string& title, int state);
    // The state's colour, else that of state 1, else white.
    virtual Color3B getTitleColorForState(int state) const;
    // Unlike a title, a colour once stored for a state can only be overwritten.
    virtual void setTitleColorForState(const Color3B& color, int state);
    virtual Node* getTitleLabelForState(int state);
    // Takes the label in as a hidden child, replacing the state's earlier one; null is ignored.
    virtual void setTitleLabelForState(Node* label, int state);
    // Swaps in a new label of size 12, so call this before setTitleTTFSizeForState.
    virtual void setTitleTTFForState(const std::string& fontName, int state);
    virtual const std::string& getTitleTTFForState(int state);
    // Changes the label of state 1 when the state has none of its own.
    virtual void setTitleTTFSizeForState(float size, int state);
    virtual float getTitleTTFSizeForState(int state);
    virtual void setTitleBMFontForState(const std::string& fntFile, int state);
    virtual const std::string& getTitleBMFontForState(int state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(int state);
    // Follows the rules of setTitleLabelForState, and also passes on the preferred size.
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, int state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, int state);
    virtual void setMargins(int marginH, int marginV);

    // The initialiser that the others end in; an override of it affects all the ways to create a
    // button.
    virtual bool initWithLabelAndBackground(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithBackground(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFont(const std::string& title, const std::string& fontName, float fontSize);

    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    // Selects which label is shown; neither adds a child nor lays out.
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    // Like setTitleLabel, holds until the next layout picks again.
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) turns background adjusting back on; any other size turns it off and goes to every
    // stored background.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    // Read when the highlight changes, so a zoom already running keeps its old target.
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return _marginV; }
    // Returns the horizontal margin given to setMargins.
    virtual int getHorizontalOrigin() const { return _marginH; }

    // Changes the mode without touching the preferred size; a later setPreferredSize decides the
    // mode anew.
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    // True from an accepted touch until it ends or is cancelled, even while the touch is outside
    // the button.
    bool isPushed() const { return _isPushed; }

    bool init() override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    bool handleTouchBegan(Touch* touch, Event* event) override;
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // The tag of the zoom action run while pressed.
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001);

protected:
    ControlButton() = default;
    ~ControlButton() override;

private:
    Label* labelForState(int state);

    bool _isPushed = false;
    // Keeps needsLayout from doing anything while the base class is still initialising.
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B(255, 255, 255);
    // The pair shown by the last layout. Both are held by a reference of their own, given back in
    // the destructor.
    Node* _titleLabel = nullptr;
    ui::Scale9Sprite* _backgroundSprite = nullptr;
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 1.0f;
    // Reapplied at the start of each layout.
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    // Added on both sides of the title, so the defaults make the background 16 wider and 4 higher
    // than it.
    int _marginV = 2;
    int _marginH = 8;
};

}  // namespace extension
}  // namespace bolt
