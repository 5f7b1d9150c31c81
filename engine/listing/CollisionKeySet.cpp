#include "engine/listing/CollisionKeySet.h"

namespace vondle {

// The slot count stays a power of two, at least twice expected, so a mask can pick the index. For
// example, expected 100 gives 64, then 128, then 256.
CollisionKeySet::CollisionKeySet(std::size_t expected) {
    std::size_t slots = 64;
    while (slots < expected * 2)
        slots *= 2;
    m_slots.resize(slots);
}

// Each filled slot is placed again by rebuilding its hash from its tag and low halves, with no key
// comparison, since the stored keys already differ.
void CollisionKeySet::grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.memberPlusOne == 0)
            continue;
        const std::uint64_t hash = (std::uint64_t{slot.tag} << 32) | slot.low;
        std::size_t i = hash & mask;
        while (m_slots[i].memberPlusOne != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

} // namespace vondle
