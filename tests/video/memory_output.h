#pragma once

#include <vector>

#include "video/output/output.h"

namespace ombrix::test {

/// An output whose surface is three planes in memory, each of exactly the size that it needs,
/// and each filled with `unwritten` as it is opened.
class MemoryOutput : public Output {
public:
    explicit MemoryOutput(const OutputOptions& options, int pitch = 0,
                          std::uint8_t unwritten = 0x5A)
        : Output(options), wantedPitch(pitch), unwritten(unwritten) {}

    bool display(const SDL_Rect&) override { return true; }
    void close() override { planes = {}; }

    int at(int plane, int x, int y) const { return planes[plane].at(y * pitches[plane] + x); }
    bool isOpen() const { return !planes[kLumaPlane].empty(); }
    using Output::lines;
    using Output::width;

protected:
    bool openSurface() override {
        const int pitch = std::max(wantedPitch, width);
        pitches = {pitch / 2, pitch / 2, pitch};
        for (int i = 0; i <= kLumaPlane; ++i) {
            const int shift = i != kLumaPlane;
            planes[i] = std::vector<std::uint8_t>(
                ((lines() >> shift) - 1) * pitches[i] + (width >> shift), unwritten);
        }
        return true;
    }

private:
    std::optional<Target> lock() override {
        if (!isOpen()) return std::nullopt;
        return Target{planesOf(planes), pitches};
    }
    void unlock() override {}

    int wantedPitch;
    std::uint8_t unwritten;
    std::array<std::vector<std::uint8_t>, 3> planes;
    Pitches pitches{};
};

}  // namespace ombrix::test
