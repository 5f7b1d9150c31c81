#pragma once

#include <cstdint>

// The scanner's bounds on what one member may declare, so that its memory stays small whatever
// the input; anything beyond them is damage, in either of its modes. The engine's reader of the
// scanner's lines holds them to the same bounds.
namespace vondle::TarScanLimits {

// Segments in one member's map: 16 bytes each in memory, at most about 40 characters each in
// the scanner's line.
inline constexpr std::uint64_t maxSegments = 1 << 20;
// One member's pax record data; the compressor parses no more than this either.
inline constexpr std::uint64_t maxPaxBytes = 64 << 20;
// A kept pax value (a path, a number), and a pax key.
inline constexpr std::uint64_t maxValueBytes = 64 << 10;
inline constexpr std::uint64_t maxKeyBytes = 1 << 10;
// A GNU long name with its terminating zero; the compressor reads no more of one.
inline constexpr std::uint64_t maxLongNameBytes = 1 << 14;
// The extension headers the filter holds before one member, until the member's own header tells
// whether they go with it: a pax header of the most the compressor parses, and room besides.
inline constexpr std::uint64_t maxHeldBytes = maxPaxBytes + (4 << 20);
// Sizes and offsets fit a signed 64-bit number, as the engine's file sizes do.
inline constexpr std::uint64_t maxNumber = INT64_MAX;

} // namespace vondle::TarScanLimits
