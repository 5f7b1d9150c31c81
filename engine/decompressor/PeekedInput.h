#pragma once

#include "engine/files/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vondle {

// The decoder's input with its first bytes known before any decoder reads it, so that the format
// can be told by them. A file is read where it stands, without moving it; anything else (a pipe)
// is read ahead, and a thread gives the decoder those bytes and then the rest through a pipe of
// its own. A read failure of that thread ends the program with DecompressorStatus::readFailed.
class PeekedInput {
public:
    explicit PeekedInput(int input);
    PeekedInput(const PeekedInput&) = delete;
    PeekedInput& operator=(const PeekedInput&) = delete;

    // Reads up to `count` first bytes, fewer only at the end of the input; false when the input
    // could not be read (errno tells why).
    bool peek(std::size_t count);
    std::span<const std::uint8_t> head() const { return m_head; }
    // What the decoder reads from the start: the input itself, or the relay's pipe.
    int fd() const { return m_relayed ? m_relayed.get() : m_input; }

private:
    bool relayTheRest();

    const int m_input;
    std::vector<std::uint8_t> m_head;
    UniqueFd m_relayed;
};

} // namespace vondle
