#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrix {

/// Copies bytes between two regions that do not overlap, at any alignment.
using CopyRoutine = void (*)(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

/// Streams 64-byte blocks past the cache.
void memcpy_sse(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

/// Moves copies of 2048 bytes or more through the MMX registers.
void memcpy_mmx(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

/// The processor's string move.
void memcpy_rep(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

/// The best of them for this processor.
CopyRoutine chooseCopyRoutine();

}  // namespace ombrix
