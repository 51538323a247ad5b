#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace ombrix {

/// A block on a 64-byte boundary, as the codecs' and our own vector code want it.
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t size, std::uint8_t fill = 0)
        : bytes(static_cast<std::uint8_t*>(::operator new(size, kAlignment))) {
        std::fill_n(bytes.get(), size, fill);
    }

    explicit operator bool() const { return bytes != nullptr; }
    std::uint8_t* data() const { return bytes.get(); }

private:
    static constexpr std::align_val_t kAlignment{64};

    struct Free {
        void operator()(std::uint8_t* block) const { ::operator delete(block, kAlignment); }
    };

    std::unique_ptr<std::uint8_t, Free> bytes;
};

/// Rounds up to a multiple.
constexpr int roundUp(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace ombrix
