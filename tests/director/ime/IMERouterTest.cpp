/*
 * Tests the routing of text input and keyboard notifications to text-entry objects. Delegates are
 * listed with the singleton router while they exist, and at most one holds the focus. Taking the
 * focus requires the holder's consent to leave and the newcomer's consent to take; then the holder
 * is told it left and the newcomer that it took. Text goes to the focused delegate alone, keyboard
 * notifications to all listed ones. Hooks in the recording delegate destroy objects in the middle
 * of these calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/director/ime/IMERouter.h"

namespace bolt {
namespace ime_router_test {

using Journal = std::vector<std::string>;

// A text-entry object that writes everything the router tells it into a shared journal.
class RecordingDelegate : public IMEDelegate {
public:
    // Both answers default to yes, so a test spells out only a refusal. The journal is held by
    // reference and must outlive the delegate.
    RecordingDelegate(std::string name, Journal& journal, bool canTake = true, bool canLeave = true)
        : name(std::move(name)), journal(journal), canTake(canTake), canLeave(canLeave) {}

    bool canTakeIME() override { return canTake; }
    bool canLeaveIME() override { return canLeave; }
    void onIMETaken() override { log("taken"); }
    void onIMELeft() override {
        // Logged before the hook runs, so the journal has the entry whatever the hook destroys.
        log("left");
        if (onLeft) onLeft();
    }
    void onInsertText(const char* text, size_t length) override {
        // The string is built from pointer and length, because the text need not end in a zero
        // byte.
        log("insert:" + std::string(text, length));
    }
    void onDeleteBackward() override { log("delete"); }
    void keyboardWillShow(IMEKeyboardInfo& info) override { keyboard("willShow", info); }
    void keyboardDidShow(IMEKeyboardInfo& info) override { keyboard("didShow", info); }
    void keyboardWillHide(IMEKeyboardInfo& info) override { keyboard("willHide", info); }
    void keyboardDidHide(IMEKeyboardInfo& info) override { keyboard("didHide", info); }

    std::string name;
    Journal& journal;
    bool canTake;
    bool canLeave;
    std::function<void()> onLeft;
    std::function<void()> onKeyboard;
    IMEKeyboardInfo lastInfo;

private:
    void log(const std::string& what) { journal.push_back(name + ":" + what); }
    void keyboard(const std::string& what, IMEKeyboardInfo& info) {
        // Copied because the caller's record is only lent for the call. The hook comes last, after
        // this delegate has recorded everything.
        lastInfo = info;
        log(what);
        if (onKeyboard) onKeyboard();
    }
};

// A delegate that keeps the base class's answers.
class PlainDelegate : public IMEDelegate {};

// The router is shared by all tests and is not reset between them. The tests stay independent
// because local delegates leave the list when they are destroyed. The journal is a fixture member,
// so it outlives them.
class IMERouterTest : public ::testing::Test {
protected:
    IMERouter* router = IMERouter::getInstance();
    Journal journal;
};

TEST_F(IMERouterTest, DelegatesAreListedForTheirLifetimeOnly) {
    IMEDelegate* seen = nullptr;
    {
        RecordingDelegate a("a", journal);
        // After the block ends this is only an address: `isListed` may compare it but must not
        // follow it.
        seen = &a;
        EXPECT_TRUE(router->isListed(&a));
        ASSERT_TRUE(a.attachWithIME());
        EXPECT_EQ(router->getFocusedDelegate(), &a);
    }
    // Destroyed while focused: no focus, no notification, and text goes nowhere.
    EXPECT_FALSE(router->isListed(seen));
    EXPECT_EQ(router->getFocusedDelegate(), nullptr);
    EXPECT_EQ(journal, Journal({"a:taken"}));
    IMERouter::forwardInsertText("x", 1);
    IMERouter::forwardDeleteBackward();
    EXPECT_EQ(journal, Journal({"a:taken"}));
}

TEST_F(IMERouterTest, ListOperationsIgnoreNullAndRepeats) {
    RecordingDelegate a("a", journal);
    router->addDelegateToList(nullptr);
    router->addDelegateToList(&a);  // already listed: stays once
    router->removeDelegateFromList(nullptr);
    IMEKeyboardInfo info;
    IMERouter::forwardKeyboardWillShow(info);
    // One entry shows that the second add did not list the delegate twice; a double listing would
    // notify it twice.
    EXPECT_EQ(journal, Journal({"a:willShow"}));

    router->removeDelegateFromList(&a);
    router->removeDelegateFromList(&a);
    EXPECT_FALSE(router->isListed(&a));
    EXPECT_FALSE(a.attachWithIME());  // unlisted delegates never get the focus
    router->addDelegateToList(&a);    // so the destructor finds it, as it would normally
}

TEST_F(IMERouterTest, PlainDelegateNeverTakesTheFocus) {
    PlainDelegate plain;
    // Keeping the base class's answers is enough to be refused, even though nobody holds the
    // focus.
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_FALSE(plain.detachFromIME());
    EXPECT_EQ(router->getFocusedDelegate(), nullptr);
    EXPECT_TRUE(plain.currentInputText().empty());
}

TEST_F(IMERouterTest, FocusMovesOnlyWhenBothSidesAgree) {
    struct Case {
        bool holderCanLeave;
        bool newcomerCanTake;
        bool moves;
        Journal expected;
    };
    // In the refused cases the journal stays empty. A holder that would leave is not told "left"
    // when the newcomer declines, so both sides must be asked before either is notified.
    const Case cases[] = {
        {true, true, true, {"a:left", "b:taken"}},
        {false, true, false, {}},
        {true, false, false, {}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "holder leaves " << c.holderCanLeave << ", newcomer takes " << c.newcomerCanTake);
        // Declared before the delegates, so it is destroyed after them.
        Journal local;
        RecordingDelegate a("a", local, true, c.holderCanLeave);
        RecordingDelegate b("b", local, c.newcomerCanTake, true);
        ASSERT_TRUE(a.attachWithIME());
        // Drops the "a:taken" of the setup, leaving only what b's attempt causes.
        local.clear();
        EXPECT_EQ(b.attachWithIME(), c.moves);
        EXPECT_EQ(local, c.expected);
        EXPECT_EQ(router->getFocusedDelegate(), c.moves ? static_cast<IMEDelegate*>(&b) : &a);
    }
}

TEST_F(IMERouterTest, HolderAskingAgainLeavesAndTakesAgain) {
    RecordingDelegate a("a", journal);
    ASSERT_TRUE(a.attachWithIME());
    // Asking again is not a shortcut that returns at once: the holder goes through a full leave
    // and take.
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(journal, Journal({"a:taken", "a:left", "a:taken"}));

    a.canLeave = false;
    // The same consent rule applies when holder and newcomer are one object. The refusal to leave
    // fails the call, yet the focus stays where it was.
    EXPECT_FALSE(a.attachWithIME());
    EXPECT_EQ(router->getFocusedDelegate(), &a);
}

TEST_F(IMERouterTest, DetachRules) {
    RecordingDelegate a("a", journal);
    RecordingDelegate b("b", journal);
    EXPECT_FALSE(a.detachFromIME());  // nobody has the focus
    ASSERT_TRUE(a.attachWithIME());
    journal.clear();

    EXPECT_FALSE(b.detachFromIME());  // not the holder
    a.canLeave = false;
    EXPECT_FALSE(a.detachFromIME());
    // Neither refused detach may leave a "left" entry, since the focus did not change.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(router->getFocusedDelegate(), &a);

    a.canLeave = true;
    EXPECT_TRUE(a.detachFromIME());
    EXPECT_EQ(journal, Journal({"a:left"}));
    EXPECT_EQ(router->getFocusedDelegate(), nullptr);
}

TEST_F(IMERouterTest, TextReachesOnlyTheFocusedDelegate) {
    RecordingDelegate a("a", journal);
    RecordingDelegate b("b", journal);
    ASSERT_TRUE(b.attachWithIME());
    journal.clear();

    const std::string text = "h\xC3\xA9llo";  // bytes, not characters
    // Five characters but six bytes, as the accented letter takes two in UTF-8. The length passed
    // on is 6, and a character count would cut off the last letter.
    IMERouter::forwardInsertText(text.data(), text.size());
    IMERouter::forwardInsertText(text.data(), 0);
    // Empty text and null text are dropped before the delegate is called, even with a nonzero
    // length. Otherwise `onInsertText` would build a string from a null pointer.
    IMERouter::forwardInsertText(nullptr, 3);
    IMERouter::forwardDeleteBackward();
    EXPECT_EQ(journal, Journal({"b:insert:" + text, "b:delete"}));
}

TEST_F(IMERouterTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    RecordingDelegate a("a", journal);
    RecordingDelegate b("b", journal);
    RecordingDelegate c("c", journal);
    // a holds the focus but is still notified last below: the order follows creation, not focus.
    ASSERT_TRUE(a.attachWithIME());
    journal.clear();

    IMEKeyboardInfo info;
    info.begin = Rect(0, -216, 320, 216);
    info.end = Rect(0, 0, 320, 216);
    info.duration = 0.25f;
    IMERouter::forwardKeyboardWillShow(info);
    IMERouter::forwardKeyboardDidShow(info);
    IMERouter::forwardKeyboardWillHide(info);
    IMERouter::forwardKeyboardDidHide(info);
    EXPECT_EQ(journal,
              Journal({"c:willShow", "b:willShow", "a:willShow", "c:didShow", "b:didShow", "a:didShow",
                       "c:willHide", "b:willHide", "a:willHide", "c:didHide", "b:didHide", "a:didHide"}));
    // a is the last to be called and gets the record by non-const reference after c and b, so its
    // copy shows that the values arrive unchanged at the end of the round.
    EXPECT_EQ(a.lastInfo.end, info.end);
    EXPECT_EQ(a.lastInfo.begin, info.begin);
    EXPECT_FLOAT_EQ(a.lastInfo.duration, 0.25f);
}

TEST_F(IMERouterTest, DelegateDestroyedDuringANotificationIsNotCalled) {
    auto doomed = std::make_unique<RecordingDelegate>("doomed", journal);
    RecordingDelegate killer("killer", journal);  // newer, so called first
    // This destroys a listed delegate while the router is going through the list. The router must
    // notice that it is gone before its turn comes, or it would call a deleted object.
    killer.onKeyboard = [&] { doomed.reset(); };

    IMEKeyboardInfo info;
    IMERouter::forwardKeyboardWillShow(info);
    EXPECT_EQ(journal, Journal({"killer:willShow"}));
}

TEST_F(IMERouterTest, NewcomerDestroyedByTheLeavingHolderGetsNoFocus) {
    RecordingDelegate holder("holder", journal);
    auto newcomer = std::make_unique<RecordingDelegate>("newcomer", journal);
    ASSERT_TRUE(holder.attachWithIME());
    // `newcomer` is null once the hook has run, so the call below needs its own pointer.
    IMEDelegate* newcomerPointer = newcomer.get();
    holder.onLeft = [&] { newcomer.reset(); };

    // Both sides agree, holder is told to leave, and its hook deletes newcomer while newcomer's
    // own `attachWithIME` is still running. The router must find it unlisted and give up, and the
    // call may not touch the object's members afterwards.
    EXPECT_FALSE(newcomerPointer->attachWithIME());
    EXPECT_EQ(router->getFocusedDelegate(), nullptr);
    EXPECT_EQ(journal, Journal({"holder:taken", "holder:left"}));
}

TEST_F(IMERouterTest, CopiesAreDelegatesOfTheirOwn) {
    RecordingDelegate a("a", journal);
    {
        RecordingDelegate copy(a);
        // The copy starts with the same name and writes to the same journal, so without a new name
        // the entries could not be told apart.
        copy.name = "copy";
        EXPECT_TRUE(router->isListed(&copy));
        IMEKeyboardInfo info;
        IMERouter::forwardKeyboardDidHide(info);
        EXPECT_EQ(journal, Journal({"copy:didHide", "a:didHide"}));
    }
    // Destroying the copy takes only the copy off the list, not the object it was made from.
    EXPECT_TRUE(router->isListed(&a));
}

}  // namespace ime_router_test
}  // namespace bolt
