#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <span>

#include "video/deinterlace/fast_copy.h"
#include "video/deinterlace/line_average.h"

namespace ombrix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kCounts[] = {0,  1,  3,  8,  9,   16,   17,   33,
                                   63, 64, 65, 79, 720, 2047, 2048, 2117};
constexpr std::uint8_t kUntouched = 0x5A;

/// `count` + 1 random bytes that end where the kernel must stop reading. The page after them
/// cannot be touched, so a read past them fails on any processor, emulated or not, and also in
/// assembly, which AddressSanitizer does not see.
class Noise {
public:
    explicit Noise(std::size_t count) {
        static std::mt19937 random;
        const std::size_t page = sysconf(_SC_PAGESIZE);
        const std::size_t readable = (count + page) / page * page;
        mappedBytes = readable + page;
        mapping = static_cast<std::uint8_t*>(
            mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapping == MAP_FAILED) throw std::bad_alloc();
        mprotect(mapping + readable, page, PROT_NONE);
        bytes = std::span(mapping + readable - (count + 1), count + 1);
        std::ranges::generate(bytes, std::ref(random));
    }
    ~Noise() { munmap(mapping, mappedBytes); }
    Noise(const Noise&) = delete;
    Noise& operator=(const Noise&) = delete;

    const std::uint8_t* data() const { return bytes.data(); }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }

private:
    std::uint8_t* mapping;
    std::size_t mappedBytes;
    std::span<std::uint8_t> bytes;
};

TEST(Kernels, CopyLikeMemcpyAtEveryLengthAndAlignment) {
    for (const CopyRoutine copy : {memcpy_sse, memcpy_mmx, memcpy_rep}) {
        for (const std::size_t count : kCounts) {
            for (int offsets = 0; offsets < 16 * 16; ++offsets) {
                const int from = 1 + offsets % 16, to = offsets / 16;
                const Noise source(from - 1 + count);
                Bytes target(count + 32, kUntouched), expected = target;
                std::copy_n(source.data() + from, count, expected.data() + to);
                copy(target.data() + to, source.data() + from, count);
                ASSERT_EQ(target, expected) << count << " from " << from << " to " << to;
            }
        }
    }
}

/// `blockBytes` is 0 for the kernel that never rounds up.
void checkAverage(LineAverage average, std::size_t blockBytes) {
    for (const std::size_t count : kCounts) {
        for (std::size_t offset = 1; offset <= 16; ++offset) {
            const Noise first(offset - 1 + count), second(2 + count);
            const auto misalignment = reinterpret_cast<std::uintptr_t>(first.data() + offset) % 16;
            const std::size_t lead =
                blockBytes == 16 ? std::min((16 - misalignment) % 16, count) : 0;
            const std::size_t blocks =
                blockBytes && count > lead ? (count - lead - 1) / blockBytes : 0;
            Bytes target(count + 32, kUntouched), expected = target;
            for (std::size_t i = 0; i < count; ++i) {
                const bool inBlock = i >= lead && i < lead + blocks * blockBytes;
                expected[5 + i] = (first[offset + i] + second[3 + i] + inBlock) / 2;
            }
            average.kernel(target.data() + 5, first.data() + offset, second.data() + 3, count);
            if (average.cleanup) average.cleanup();
            ASSERT_EQ(target, expected) << count << " at " << offset;
        }
    }
    volatile long double onTheFloatingPointStack = 1.5;
    EXPECT_EQ(onTheFloatingPointStack * 2, 3);
}

TEST(Kernels, AverageAsStated) {
    checkAverage({line_avg_c, nullptr}, 0);
    checkAverage({line_avg_mmxext, mmx_cleanup}, 8);
    checkAverage({line_avg_sse2, mmx_cleanup}, 16);
}

TEST(Kernels, AverageWith3DNow) {
    if (!SDL_Has3DNow()) GTEST_SKIP() << "left to the run on an emulated processor";
    checkAverage({line_avg_3dnow, femms_cleanup}, 8);
}

}  // namespace
}  // namespace ombrix::test
