#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "bolt/foundation/SlotPool.h"

namespace bolt {
namespace {

TEST(SlotPool, SlotsAreDistinctAlignedAndReusedAfterTheyComeBack) {
    struct Case {
        std::size_t size;
        std::size_t alignment;
        std::size_t slotSize;
    };
    // The default alignment is the heap's; a wider one rounds the slot up to it.
    for (const Case& c : {Case{40, 0, 48}, Case{200, 64, 256}, Case{64, 64, 64}, Case{1, 128, 128}}) {
        SlotPool pool(c.size, c.alignment == 0 ? alignof(std::max_align_t) : c.alignment);
        EXPECT_EQ(pool.slotSize(), c.slotSize);
        const std::size_t alignment = c.alignment == 0 ? alignof(std::max_align_t) : c.alignment;
        std::vector<void*> slots;
        std::set<uintptr_t> seen;
        // More than one block's worth.
        for (int i = 0; i < 300; ++i) {
            void* slot = pool.take();
            ASSERT_NE(slot, nullptr);
            const auto address = reinterpret_cast<uintptr_t>(slot);
            EXPECT_EQ(address % alignment, 0u) << c.size;
            // Slots never overlap: each lies at least a slot away from every other.
            auto after = seen.lower_bound(address);
            if (after != seen.end()) EXPECT_GE(*after - address, c.slotSize);
            if (after != seen.begin()) EXPECT_GE(address - *std::prev(after), c.slotSize);
            seen.insert(address);
            // The whole slot is writable (the address sanitizer checks it).
            std::memset(slot, 0xab, pool.slotSize());
            slots.push_back(slot);
        }
        void* returned = slots[17];
        pool.give(returned);
        EXPECT_EQ(pool.take(), returned);
        for (void* slot : slots) pool.give(slot);
    }
}

}  // namespace
}  // namespace bolt
