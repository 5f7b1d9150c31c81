#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vondle {

// The listing's collision check: a flat, open-addressed table of 8-byte slots holding a hash tag
// and a member number, so that 100,000 members take 2 MiB and no allocation of their own. The
// keys themselves are not kept: when two tags agree, the earlier member's key is rebuilt, which
// in practice happens only for a real collision.
class CollisionKeySet {
public:
    explicit CollisionKeySet(std::size_t expected = 512);

    // Records `key` as the key of member `member`; false when an earlier member has the same key.
    // `keyOf` rebuilds the key of an earlier member from its number.
    template <class KeyOf>
    bool insert(std::string_view key, std::uint32_t member, KeyOf&& keyOf) {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t hash = std::hash<std::string_view>{}(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.memberPlusOne == 0) {
                slot = {tag, member + 1, static_cast<std::uint32_t>(hash)};
                ++m_count;
                return true;
            }
            if (slot.tag == tag && slot.low == static_cast<std::uint32_t>(hash) &&
                keyOf(slot.memberPlusOne - 1) == key)
                return false;
        }
    }

    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t memberPlusOne = 0; // 0: empty
        std::uint32_t low = 0;           // the hash's low half, to place the slot again on growth
    };

    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

} // namespace vondle
