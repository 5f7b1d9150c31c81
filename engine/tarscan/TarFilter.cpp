#include "engine/tarscan/TarFilter.h"

#include "engine/tarscan/TarScanLimits.h"

namespace vondle {

namespace {

// Copied data goes through in pieces of at most this size. Larger ones fall out of the
// processor's cache between the read and the write, and measured slower into a pipe.
constexpr std::size_t copyPiece = 128 * 1024;

bool isRecord(char type) {
    return type == 'A' || type == 'E' || type == 'I' || type == 'N' || type == 'V';
}

bool isLocalExtension(char type) {
    return type == 'L' || type == 'K' || type == 'x' || type == 'X';
}

} // namespace

TarFilter::TarFilter(int input, int output)
    : TarWalk(input, output, copyPiece, copyPiece) {
    TarWalk::input().setTap(this);
}

// The header's block is held already: a member's header decides the fate of everything held
// with it, and a global header that begins no member's headers belongs to none.
void TarFilter::headerRead(const Header& header) {
    if (isRecord(header.type)) {
        m_held.clear();
        m_route = Route::Cut;
        return;
    }
    if (isLocalExtension(header.type) || (header.type == 'g' && pending())) {
        hold(0);
        return;
    }
    release();
    m_route = Route::Pass;
}

void TarFilter::extension(const Header& header) {
    if (m_route == Route::Hold)
        hold(rounded(header.size));
    if (header.type == 'x' || header.type == 'X') {
        // The compressor takes the size of the last local pax header before the member.
        m_paxSize.clear();
        readPax(header.size, m_paxSize);
    } else {
        skipData(rounded(header.size));
    }
    m_route = Route::Hold;
}

void TarFilter::member(const Header& header) {
    skipData(rounded(storedBytes(header, m_paxSize.size())));
    m_paxSize.clear();
    m_route = Route::Hold;
}

void TarFilter::finish() {
    release();
    m_route = Route::Pass;
    const TarInput::Result result = input().drain();
    if (result != TarInput::Result::Ok)
        stopFor(result);
    flush();
}

void TarFilter::take(const unsigned char* data, std::size_t size) {
    switch (m_route) {
    case Route::Hold:
        m_held.append(reinterpret_cast<const char*>(data), size);
        return;
    case Route::Pass:
        write(data, size);
        return;
    case Route::Cut:
        return;
    }
}

// Damage when `bytes` more would be beyond what is held.
void TarFilter::hold(std::uint64_t bytes) {
    const std::uint64_t held = m_held.size();
    if (held > TarScanLimits::maxHeldBytes || bytes > TarScanLimits::maxHeldBytes - held)
        damaged("more extension headers before one member than are held");
}

void TarFilter::release() {
    write(m_held.data(), m_held.size());
    m_held.clear();
}

} // namespace vondle
