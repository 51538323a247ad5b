/*
 * Offers three interchangeable copiers and picks one by the processor features that SDL reports.
 * The SSE and MMX ones work alike: a short plain copy brings the target to a boundary, a loop
 * moves 64-byte blocks, and a plain copy ends the job. `done` carries the position between these
 * stages, so a copy too small for blocks goes wholly through the last.
 */
#include "video/deinterlace/fast_copy.h"

#include <SDL.h>
#include <emmintrin.h>

#include <cstring>

namespace ombrix {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kPrefetchDistance = 320;
constexpr std::size_t kPrefetchLine = 32;
constexpr std::size_t kMinMmxBytes = 2048;

using Block = std::uint8_t[kBlockBytes];

void prefetch(const std::uint8_t* source, std::size_t ahead) {
    // As a number, since the address may lie beyond the region. A prefetch never faults.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(source) + ahead;
    _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_NTA);
}

/// Copies the bytes up to the target's next boundary and returns their count.
std::size_t alignTarget(std::uint8_t* target, const std::uint8_t* source, std::size_t boundary) {
    // The negated address modulo the boundary is the distance up to its next multiple: an address
    // ending in hex 5 with boundary 16 gives 11, an aligned one 0.
    const std::size_t count = -reinterpret_cast<std::uintptr_t>(target) % boundary;
    std::memcpy(target, source, count);
    return count;
}

}  // namespace

void memcpy_sse(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    for (std::size_t ahead = 0; ahead < kPrefetchDistance; ahead += kPrefetchLine) {
        prefetch(source, ahead);
    }
    std::size_t done = 0;
    if (count >= kBlockBytes) {
        // Streaming stores fault unless the target is 16-byte aligned. The lead is at most 15, so
        // count - done cannot wrap: 100 bytes with a lead of 11 make one block and a tail of 25.
        for (done = alignTarget(target, source, 16); count - done >= kBlockBytes;
             done += kBlockBytes) {
            prefetch(source, done + kPrefetchDistance);
            prefetch(source, done + kPrefetchDistance + kPrefetchLine);
            const auto* from = reinterpret_cast<const __m128i_u*>(source + done);
            auto* to = reinterpret_cast<__m128i*>(target + done);
            for (int i = 0; i < 4; ++i) _mm_stream_si128(to + i, _mm_loadu_si128(from + i));
        }
        // Streaming stores are weakly ordered; the fence puts them before whatever is stored next.
        _mm_sfence();
    }
    std::memcpy(target + done, source + done, count - done);
}

// In assembly, because on x86-64 the compilers turn MMX intrinsics into SSE.
void memcpy_mmx(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    std::size_t done = 0;
    if (count >= kMinMmxBytes) {
        for (done = alignTarget(target, source, 8); count - done >= kBlockBytes;
             done += kBlockBytes) {
            asm(".irp n,0,1,2,3,4,5,6,7\n movq 8*\\n(%2), %%mm\\n\n .endr\n"
                ".irp n,0,1,2,3,4,5,6,7\n movq %%mm\\n, 8*\\n(%1)\n .endr"
                : "=m"(*reinterpret_cast<Block*>(target + done))
                : "r"(target + done), "r"(source + done),
                  "m"(*reinterpret_cast<const Block*>(source + done))
                : "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7");
        }
        // MMX shares its registers with the x87 unit, whose arithmetic would go wrong without
        // this. The memory clobber keeps the block stores from moving past it.
        asm volatile("emms" ::: "memory");
    }
    std::memcpy(target + done, source + done, count - done);
}

void memcpy_rep(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    std::size_t words = count / 4;
    asm volatile("cld\n rep movsl" : "+D"(target), "+S"(source), "+c"(words) : : "memory", "cc");
    // The string move has advanced both pointers past the whole words, so the last 0 to 3 bytes
    // start here.
    std::memcpy(target, source, count % 4);
}

CopyRoutine chooseCopyRoutine() {
    if (SDL_HasSSE2() || SDL_HasSSE()) return memcpy_sse;
    if (SDL_Has3DNow() || SDL_HasMMX()) return memcpy_mmx;
    return memcpy_rep;
}

}  // namespace ombrix
