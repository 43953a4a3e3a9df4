#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/RefVector.h"
#include "bolt/ui/layouts/Layout.h"

namespace bolt {
namespace ui {

// A horizontal row of pages, each a layout as large as the view, of which one fills the view at a
// time. A drag moves the row (clamped at the first and last page, no bounce); on release the view
// turns to the neighbouring page when the current one was dragged past a threshold, else slides it
// back, both with a slide that brakes as it nears the target. Pages are ordinary children, moved
// one position per page; every shift is reported to the scroll listener and the end of every slide
// to the page listener.
class PageView : public Layout {
public:
    enum class EventType : int32_t { PAGE_TURNED = 0 };
    using PageViewCallback = std::function<void(Ref*, EventType)>;
    using ScrollCallback = std::function<void(float offset)>;

    static PageView* create();
    // For the object factory, under "PageView".
    static Ref* createInstance();

    ~PageView() override;
    std::string getDescription() const override;
    bool init() override;

    // ---- pages ----
    void addPage(Layout* page);
    // An index at or past the page count appends.
    void insertPage(Layout* page, int index);
    // Into the page at index; past the last page, a new page is made when forceCreate is set.
    void addWidgetToPage(Widget* widget, ssize_t index, bool forceCreate);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    Vector<Layout*>& getPages() { return _pages; }
    Layout* getPage(ssize_t index) const;
    ssize_t getPageCount() const { return _pages.size(); }
    ssize_t getCurPageIndex() const { return _curPageIdx; }

    // ---- turning ----
    // An animated slide to the page; PAGE_TURNED when it arrives.
    void scrollToPage(ssize_t index);
    // At once, without an event.
    void jumpToPage(ssize_t index);
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }
    bool isAutoScrolling() const { return _isAutoScrolling; }

    // ---- listeners ----
    void addEventListener(const PageViewCallback& callback);
    void addScrollEventListener(const ScrollCallback& callback);

    // Pages are placed by the view itself: the type is always absolute.
    void setLayoutType(ArrangeKind type) override;
    ArrangeKind getLayoutType() const override;
    void doLayout() override;

    // ---- children: a page that leaves them, by any path, leaves the pages ----
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- node operations ----
    void onEnter() override;
    void update(float dt) override;

    // ---- touch ----
    void handleTouchMoved(Touch* touch, Event* event) override;
    void handleTouchEnded(Touch* touch, Event* event) override;
    void handleTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) override;

    // One frame of a running slide.
    void stepAutoScroll(float dt);

protected:
    PageView();

    void handleSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyOwnProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    // A shift clamped so that the first page's left edge stays at or left of 0 and the last page's
    // right edge at or right of the view's width; false when it was clamped.
    virtual bool shiftPagesWithinEdges(float offset);
    virtual void continueDrag(Touch* touch);
    virtual void endDrag(Touch* touch);

    // Tells the scroll listener, then moves every page; false when the listener took the view away.
    bool shiftPages(float offset);
    void placePages();
    void resizePages();
    // The first and last pages, kept in step with the pages so that a drag or a slide between a
    // change of pages and the next layout pass never reaches a page that has gone.
    void cacheBoundaryPages();
    void firePageTurned();
    // Makes the page a child of the view; false, with a warning, when it is refused.
    bool adoptPage(Layout* page);
    // Takes a child that is no longer the view's off the pages, when it is one.
    void forgetPage(Node* child);

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    int32_t _autoScrollDirection = 0;  // 0: the pages move left, 1: right
    ssize_t _curPageIdx = 0;

    Vector<Layout*> _pages;
    int32_t _touchMoveDirection = 0;        // 0: the last drag moved left, 1: right
    Layout* _leftBoundaryChild = nullptr;   // not retained; a member of _pages
    Layout* _rightBoundaryChild = nullptr;  // not retained; a member of _pages
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _customScrollThreshold = 0.0f;
    bool _usingCustomScrollThreshold = false;
    float _childFocusCancelOffset = 5.0f;
    float _brakingDistance = 0.0f;
    float _runningSpeed = 0.0f;
    float _acceleration = 0.0f;
    PageViewCallback _pageViewEventListener;
    ScrollCallback _scrollEventListener;
};

}  // namespace ui
}  // namespace bolt
