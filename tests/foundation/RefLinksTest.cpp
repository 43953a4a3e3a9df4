#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {
namespace ref_links_test {

class Counted : public Ref {
public:
    explicit Counted(int* deaths = nullptr) : _deaths(deaths) {}
    ~Counted() override {
        if (_deaths) ++*_deaths;
    }

private:
    int* _deaths;
};

// A class with a second base before Ref's, so that a link's pointer and the Ref inside differ.
struct OtherBase {
    virtual ~OtherBase() = default;
    int payload = 7;
};
class Mixed : public OtherBase, public Counted {};

TEST(WeakRefTest, ReadsNullOnceTheTargetDiesAndNeverOwnsIt) {
    int deaths = 0;
    auto* target = new Counted(&deaths);
    WeakRef<Counted> link(target);
    WeakRef<Counted> copy = link;
    WeakRef<Counted> moved = WeakRef<Counted>(target);
    EXPECT_EQ(link.get(), target);
    EXPECT_EQ(target->getReferenceCount(), 1u);  // links do not retain
    target->release();
    EXPECT_EQ(deaths, 1);
    for (const WeakRef<Counted>* l : {&link, &copy, &moved}) {
        EXPECT_EQ(l->get(), nullptr);
        EXPECT_FALSE(*l);
    }
}

TEST(WeakRefTest, ReassignmentWatchesTheNewTargetOnly) {
    auto* first = new Counted();
    auto* second = new Counted();
    WeakRef<Counted> link(first);
    link = second;
    first->release();
    EXPECT_EQ(link.get(), second);
    link.reset();
    EXPECT_EQ(link.get(), nullptr);
    // A link that let go of a target says nothing about it; a target that outlives every link dies
    // quietly.
    second->release();
    WeakRef<Counted> empty;
    EXPECT_EQ(empty.get(), nullptr);
}

TEST(WeakRefTest, KeepsTheDerivedPointerOfAClassWithSeveralBases) {
    auto* mixed = new Mixed();
    WeakRef<Mixed> link(mixed);
    ASSERT_EQ(link.get(), mixed);
    EXPECT_EQ(link->payload, 7);
    mixed->release();
    EXPECT_EQ(link.get(), nullptr);
}

TEST(WeakRefTest, ALinkOutlivingItsTargetOnAnotherThreadIsSafe) {
    std::vector<WeakRef<Counted>> links;
    std::vector<Counted*> targets;
    for (int i = 0; i < 64; ++i) {
        targets.push_back(new Counted());
        links.emplace_back(targets.back());
    }
    std::thread worker([&] {
        for (Counted* t : targets) t->release();
    });
    worker.join();
    for (const auto& l : links) EXPECT_EQ(l.get(), nullptr);
}

TEST(RefPtrTest, OwnsWhatItHoldsAndRetainsTheNewBeforeReleasingTheOld) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    {
        RefPtr<Counted> holder(object);
        object->release();  // the creator lets go; the holder keeps it
        EXPECT_EQ(deaths, 0);
        EXPECT_TRUE(holder.isLastReference());
        holder = object;  // the same object again must not free it
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(holder.get(), object);
        RefPtr<Counted> other = holder;
        EXPECT_FALSE(holder.isLastReference());
        RefPtr<Counted> taken = std::move(other);
        EXPECT_FALSE(other);
        EXPECT_EQ(object->getReferenceCount(), 2u);
    }
    EXPECT_EQ(deaths, 1);
    RefPtr<Counted> empty;
    EXPECT_FALSE(empty.isLastReference());
}

}  // namespace ref_links_test
}  // namespace bolt
