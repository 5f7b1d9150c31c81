#include "engine/tarscan/SparseMap.h"

#include "engine/tarscan/TarScanLimits.h"

namespace vondle {

bool SparseMap::add(std::uint64_t offset, std::uint64_t length) {
    if (m_segments.size() >= TarScanLimits::maxSegments || offset < m_end ||
        offset > TarScanLimits::maxNumber || length > TarScanLimits::maxNumber - offset)
        return false;
    m_segments.push_back({offset, length});
    m_end = offset + length;
    // No overflow: the segments do not overlap and all end below maxNumber.
    m_total += length;
    return true;
}

bool SparseMap::fits(std::uint64_t realSize, std::uint64_t dataBytes) const {
    return m_end <= realSize && m_total == dataBytes;
}

void SparseMap::clear() {
    m_segments.clear();
    m_end = 0;
    m_total = 0;
}

} // namespace vondle
