#pragma once

#include <QtGlobal>

// The engine's fixed bounds on what it takes in, each defined once.
namespace vondle::EngineLimits {

// The most members a listing may name, and the most items an unpacked tree may hold.
inline constexpr qsizetype entryLimit = 100'000;
// The most bytes a listing may declare for unpacking: 64 GiB.
inline constexpr qint64 unpackedByteLimit = 68'719'476'736;
// The most output kept from one compressor run: 64 MiB.
inline constexpr qsizetype compressorOutputLimit = 64 * 1024 * 1024;

} // namespace vondle::EngineLimits
