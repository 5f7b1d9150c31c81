#pragma once

#include "engine/tarscan/PaxSize.h"
#include "engine/tarscan/TarWalk.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vondle {

// Copies a TAR stream, walked as TarWalk walks it, less the records that describe other members
// rather than being members: Solaris access lists ('A'), extended attributes ('E') and inode
// metadata ('I'), old GNU names records ('N') and GNU volume labels ('V'). The compressor would
// write each as a file, and a folder's access list, written under the folder's name just before
// it, as a file in the folder's way. A record goes with its data and with the extension headers
// it follows (a global header among them included); every other byte is copied unchanged and in
// order, the end-of-archive blocks and whatever comes after them included.
//
// Data is copied in large pieces as it streams through. Only a member's extension headers are
// held, until its own header tells whether they go with it, and never more than
// TarScanLimits::maxHeldBytes of them. Damage is only what makes the place of the next header
// uncertain: a cut, a wrong checksum, a malformed size or local pax header, extension headers
// without their member, or more of them than are held; what was written before means nothing.
class TarFilter final : public TarWalk, private TarInput::Tap {
public:
    TarFilter(int input, int output);

private:
    // Where the bytes consumed next go.
    enum class Route { Hold, Pass, Cut };

    void headerRead(const Header& header) override;
    void extension(const Header& header) override;
    void member(const Header& header) override;
    void finish() override;
    void take(const unsigned char* data, std::size_t size) override;

    void hold(std::uint64_t bytes);
    void release();

    Route m_route = Route::Hold;
    std::string m_held; // the extension headers of a member not yet come, its header after them
    PaxSize m_paxSize;
};

} // namespace vondle
