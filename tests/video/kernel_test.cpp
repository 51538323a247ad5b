#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>

#include "pipeline/core/aligned_buffer.h"
#include "video/deinterlace/fast_copy.h"
#include "video/deinterlace/line_average.h"
#include "video/output/full_range.h"
#include "video/output/picture_scaler.h"
#include "video/output/yuv_to_rgb.h"

// Every vector kernel against the plain code that it stands in for: over lengths, misalignments of
// its target and its sources, and offsets of its sources from each other, with random bytes, and
// once over every value its samples can have. Both write into the same random bytes, of which the
// target is a part, so a byte written outside it, or one left out, shows.

namespace ombrix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kVector = 16;      // bytes of the widest register
constexpr std::size_t kGuardBytes = 64;  // before and after each target
// Around block sizes and the copies' thresholds, a line of video and a chroma line.
constexpr std::size_t kCounts[] = {0,  1,  2,  3,  8,   9,   15,  16,  17,   31,   33,
                                   63, 64, 65, 79, 256, 720, 721, 722, 2047, 2048, 2117};
constexpr std::size_t kOffsets[] = {0, 7};  // of a second or third source from the first

std::mt19937& random() {
    static std::mt19937 generator;
    return generator;
}

/// Bytes that a kernel reads, at a chosen misalignment from a 16-byte boundary, random unless they
/// are given. The page after them cannot be touched and begins less than 16 bytes past their end,
/// right at it where their misalignment and count make a whole number of vectors: so a read past
/// them fails on any processor, emulated or not, and also in assembly, which AddressSanitizer
/// does not see.
class Source {
public:
    Source(std::size_t count, std::size_t misalignment) {
        const std::size_t page = sysconf(_SC_PAGESIZE);
        const std::size_t slack = (kVector - (misalignment + count) % kVector) % kVector;
        const std::size_t readable = (count + slack + page) / page * page;
        mappedBytes = readable + page;
        mapping = static_cast<std::uint8_t*>(
            mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapping == MAP_FAILED) throw std::bad_alloc();
        mprotect(mapping + readable, page, PROT_NONE);
        bytes = std::span(mapping + readable - slack - count, count);
        std::ranges::generate(bytes, std::ref(random()));
    }
    ~Source() { munmap(mapping, mappedBytes); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    std::span<std::uint8_t> bytes;

private:
    std::uint8_t* mapping;
    std::size_t mappedBytes;
};

/// What one call of a kernel reads and writes.
struct Run {
    std::uint8_t* target;
    std::array<const std::uint8_t*, 3> sources;
    std::size_t count;  // samples written
};

using Call = std::function<void(const Run&)>;

/// A vector kernel and the plain code it must match to the byte.
struct Twins {
    std::string name;
    bool (*available)();  // whether this processor has the kernel's instructions
    std::size_t sources;
    std::size_t (*sourceBytes)(std::size_t source, std::size_t count);
    std::size_t targetBytesPerSample;
    Call plain;
    Call vector;
};

void PrintTo(const Twins& twins, std::ostream* out) {
    *out << twins.name;
}

std::size_t countBytes(std::size_t, std::size_t count) {
    return count;
}

bool always() {
    return true;
}
bool hasMmx() {
    return SDL_HasMMX();
}
bool hasSse() {
    return SDL_HasSSE();
}
bool hasSse2() {
    return SDL_HasSSE2();
}
bool has3DNow() {
    return SDL_Has3DNow();
}

void addCopies(std::vector<Twins>& twins) {
    const auto plain = [](const Run& run) { std::memcpy(run.target, run.sources[0], run.count); };
    const std::tuple<const char*, bool (*)(), CopyRoutine> copies[] = {
        {"memcpy_sse", hasSse, memcpy_sse},
        {"memcpy_mmx", hasMmx, memcpy_mmx},
        {"memcpy_rep", always, memcpy_rep},
    };
    for (const auto& [name, available, copy] : copies) {
        twins.push_back({name, available, 1, countBytes, 1, plain,
                         [copy](const Run& run) { copy(run.target, run.sources[0], run.count); }});
    }
}

/// The plain average as a vector kernel rounds it: halves up in its blocks of `blockBytes`, taken
/// as long as more than one block remains, after single bytes up to the first source's 16-byte
/// boundary where it aligns that; halves down in the single bytes. No blocks for the plain one.
Call averagedInBlocks(std::size_t blockBytes, bool alignsFirst) {
    return [=](const Run& run) {
        const std::uint8_t* first = run.sources[0];
        const std::uint8_t* second = run.sources[1];
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(first) % kVector;
        const std::size_t lead =
            alignsFirst ? std::min((kVector - misalignment) % kVector, run.count) : 0;
        const std::size_t blocks =
            blockBytes && run.count > lead ? (run.count - lead - 1) / blockBytes : 0;
        for (std::size_t i = 0; i < run.count; ++i) {
            const bool inBlock = i >= lead && i < lead + blocks * blockBytes;
            run.target[i] = static_cast<std::uint8_t>((first[i] + second[i] + inBlock) >> 1);
        }
    };
}

void addAverages(std::vector<Twins>& twins) {
    const std::tuple<const char*, bool (*)(), LineAverage, std::size_t, bool> averages[] = {
        {"line_avg_c", always, {line_avg_c, nullptr}, 0, false},
        {"line_avg_mmxext", hasSse, {line_avg_mmxext, mmx_cleanup}, 8, false},
        {"line_avg_3dnow", has3DNow, {line_avg_3dnow, femms_cleanup}, 8, false},
        {"line_avg_sse2", hasSse2, {line_avg_sse2, mmx_cleanup}, 16, true},
    };
    for (const auto& [name, available, average, blockBytes, alignsFirst] : averages) {
        twins.push_back({name, available, 2, countBytes, 1,
                         averagedInBlocks(blockBytes, alignsFirst), [average](const Run& run) {
                             average.kernel(run.target, run.sources[0], run.sources[1], run.count);
                             if (average.cleanup) average.cleanup();
                         }});
    }
}

void addRangeExpansions(std::vector<Twins>& twins) {
    const std::tuple<const char*, RangeKernel*, RangeKernel*> expansions[] = {
        {"expandLuma_sse2", expandLuma_c, expandLuma_sse2},
        {"expandChroma_sse2", expandChroma_c, expandChroma_sse2},
    };
    for (const auto& [name, plain, vector] : expansions) {
        const auto call = [](RangeKernel* kernel) {
            return [kernel](const Run& run) { kernel(run.target, run.sources[0], run.count); };
        };
        twins.push_back({name, hasSse2, 1, countBytes, 1, call(plain), call(vector)});
    }
}

void addScaling(std::vector<Twins>& twins) {
    for (const int weight : {0, 1, 64, 127, 128}) {
        const auto call = [weight](MixKernel* kernel) {
            return [kernel, weight](const Run& run) {
                kernel(run.target, run.sources[0], run.sources[1], weight, run.count);
            };
        };
        twins.push_back({"mixLines_sse2_weight" + std::to_string(weight), hasSse2, 2, countBytes, 1,
                         call(mixLines_c), call(mixLines_sse2)});
    }
    // A line of one sample more than the run writes, so that each sample lies between two.
    const auto call = [](ResampleKernel* kernel) {
        return [kernel](const Run& run) {
            std::mt19937 places(static_cast<unsigned>(run.count));
            std::vector<std::int32_t> from(run.count);
            std::vector<std::int16_t> weights(run.count);
            for (std::size_t i = 0; i < run.count; ++i) {
                from[i] = static_cast<std::int32_t>(places() % run.count);
                weights[i] = static_cast<std::int16_t>(places() % 129);
            }
            if (run.count > 2) weights[0] = 0, weights[1] = 128;  // none and the whole
            kernel(run.target, run.sources[0], from.data(), weights.data(), run.count);
        };
    };
    twins.push_back({"resampleLine_sse2", hasSse2, 1,
                     [](std::size_t, std::size_t count) { return count + 1; }, 1,
                     call(resampleLine_c), call(resampleLine_sse2)});
}

void addRgbConversions(std::vector<Twins>& twins) {
    const PixelLayout layouts[] = {{2, 1, 0}, {0, 1, 2}, {3, 2, 1}, {1, 2, 3}};
    for (const PixelLayout& layout : layouts) {
        const auto call = [layout](RgbKernel* kernel) {
            return [kernel, layout](const Run& run) {
                kernel(run.target, run.sources[0], run.sources[1], run.sources[2], run.count,
                       layout);
            };
        };
        // Each chroma sample serves two luma samples.
        const auto bytes = [](std::size_t source, std::size_t count) {
            return source == 0 ? count : (count + 1) / 2;
        };
        twins.push_back({"yuvToRgb_sse2_red" + std::to_string(layout.redByte), hasSse2, 3, bytes,
                         kRgbPixelBytes, call(yuvToRgb_c), call(yuvToRgb_sse2)});
    }
}

std::vector<Twins> allTwins() {
    std::vector<Twins> twins;
    addCopies(twins);
    addAverages(twins);
    addRangeExpansions(twins);
    addScaling(twins);
    addRgbConversions(twins);
    return twins;
}

/// Random bytes to start from, more than the longest run's target and guards.
std::span<const std::uint8_t> randomBytes() {
    static const Bytes bytes = [] {
        Bytes all(3 << 19);
        std::ranges::generate(all, std::ref(random()));
        return all;
    }();
    return bytes;
}

/// Runs both twins into copies of the same random bytes, with the target `misalignment` bytes past
/// a 64-byte boundary, and tells where they differ.
testing::AssertionResult agree(const Twins& twins,
                               const std::array<const std::uint8_t*, 3>& sources, std::size_t count,
                               std::size_t misalignment) {
    const std::size_t targetBytes = count * twins.targetBytesPerSample;
    const std::size_t bytes = 2 * kGuardBytes + kVector + targetBytes;
    const std::span<const std::uint8_t> before =
        randomBytes().subspan(random()() % (randomBytes().size() - bytes), bytes);
    const AlignedBuffer plain(bytes), vector(bytes);
    std::ranges::copy(before, plain.data());
    std::ranges::copy(before, vector.data());
    twins.plain({plain.data() + kGuardBytes + misalignment, sources, count});
    twins.vector({vector.data() + kGuardBytes + misalignment, sources, count});
    const auto [seen, expected] = std::mismatch(vector.data(), vector.data() + bytes, plain.data());
    if (seen == vector.data() + bytes) return testing::AssertionSuccess();
    const std::ptrdiff_t at = seen - vector.data() - std::ptrdiff_t(kGuardBytes + misalignment);
    return testing::AssertionFailure()
           << "byte " << at << " of " << targetBytes << " is " << int{*seen} << ", not "
           << int{*expected} << " (count " << count << ", target " << misalignment
           << " past a boundary)";
}

class VectorKernel : public testing::TestWithParam<Twins> {
protected:
    void SetUp() override {
        if (!GetParam().available()) GTEST_SKIP() << "left to a processor that has it";
    }

    void TearDown() override {
        // The floating-point unit is usable again after the kernel's clean-up.
        volatile long double onTheFloatingPointStack = 1.5;
        EXPECT_EQ(onTheFloatingPointStack * 2, 3);
    }
};

TEST_P(VectorKernel, MatchesItsPlainTwinAtEveryLengthAlignmentAndOffset) {
    const Twins& twins = GetParam();
    for (const std::size_t count : kCounts) {
        for (std::size_t misalignment = 0; misalignment < kVector; ++misalignment) {
            for (const std::size_t offset : kOffsets) {
                if (offset != 0 && twins.sources == 1) continue;
                std::vector<std::unique_ptr<Source>> sources;
                std::array<const std::uint8_t*, 3> at{};
                for (std::size_t i = 0; i < twins.sources; ++i) {
                    sources.push_back(std::make_unique<Source>(
                        twins.sourceBytes(i, count), (misalignment + i * offset) % kVector));
                    at[i] = sources.back()->bytes.data();
                }
                for (std::size_t target = 0; target < kVector; ++target) {
                    ASSERT_TRUE(agree(twins, at, count, target))
                        << "sources " << misalignment << " past a boundary, offset " << offset;
                }
            }
        }
    }
}

TEST_P(VectorKernel, MatchesItsPlainTwinOverEveryValue) {
    // Every value of a sample; every pair of two lines' samples; every pair of chroma samples,
    // under luma samples that run through every value.
    const Twins& twins = GetParam();
    const std::size_t count = twins.sources == 1 ? 256 : twins.sources == 2 ? 65536 : 2 * 65536;
    std::vector<std::unique_ptr<Source>> sources;
    std::array<const std::uint8_t*, 3> at{};
    for (std::size_t i = 0; i < twins.sources; ++i) {
        sources.push_back(std::make_unique<Source>(twins.sourceBytes(i, count), 0));
        auto& bytes = sources.back()->bytes;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const bool highByte = i == 2 || (i == 1 && twins.sources == 2);
            bytes[k] = static_cast<std::uint8_t>(i == 0 ? k * 97 + 5 : highByte ? k >> 8 : k);
        }
        at[i] = bytes.data();
    }
    EXPECT_TRUE(agree(twins, at, count, 0));
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorKernel, testing::ValuesIn(allTwins()),
                         [](const testing::TestParamInfo<Twins>& info) { return info.param.name; });

}  // namespace
}  // namespace ombrix::test
