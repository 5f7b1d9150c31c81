#pragma once

#include <cstdint>
#include <vector>

namespace vondle {

// The data segments of one sparse member, in the order its stored bytes hold them. Each segment
// must begin at or after the end of the one before, and there are at most
// TarScanLimits::maxSegments of them.
class SparseMap {
public:
    struct Segment {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    // False when the segment overlaps or precedes the one before, its end is beyond
    // TarScanLimits::maxNumber, or the map is full.
    bool add(std::uint64_t offset, std::uint64_t length);
    // Whether every segment ends within `realSize` and the lengths add up to `dataBytes`.
    bool fits(std::uint64_t realSize, std::uint64_t dataBytes) const;
    const std::vector<Segment>& segments() const { return m_segments; }
    void clear();

private:
    std::vector<Segment> m_segments;
    std::uint64_t m_end = 0;   // where the last segment ends
    std::uint64_t m_total = 0; // the lengths added up
};

} // namespace vondle
