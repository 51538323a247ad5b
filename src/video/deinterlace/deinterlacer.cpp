/*
 * Turns an interlaced frame into a picture to show, by one of four methods that createDeinterlacer
 * maps to objects. A shared loop in deinterlace hands the planes one after another to the method's
 * write, which copies or averages lines into the target. Weave and discard change no pixels, so
 * their pickedLines can describe the same result as a view into the source, without copying; the
 * view points into the source's memory and is valid only as long as that is.
 */
#include "video/deinterlace/deinterlacer.h"

#include <cstring>

#include "video/deinterlace/fast_copy.h"
#include "video/deinterlace/line_average.h"

namespace ombrix {
namespace {

/// One plane of a frame and its place in the target.
struct Plane {
    // The line number is widened before the multiplication, so that the offset is not computed in
    // int.
    std::uint8_t* to(int line) const { return target + std::ptrdiff_t{line} * targetPitch; }
    const std::uint8_t* from(int line) const { return source + std::ptrdiff_t{line} * sourcePitch; }
    void copyLine(int targetLine, int sourceLine) const {
        std::memcpy(to(targetLine), from(sourceLine), width);
    }

    void copyWhole(CopyRoutine copy) const {
        // With equal pitches one copy does, padding between the lines included: 576 lines of width
        // 720 at pitch 768 take 575 * 768 + 720 = 442,320 bytes. Without the test for zero lines,
        // the -1 would become a huge size.
        if (lines > 0 && targetPitch == sourcePitch) {
            // A cropped picture's last line may end with its block: stop at the width.
            copy(target, source, static_cast<std::size_t>(lines - 1) * sourcePitch + width);
            return;
        }
        for (int line = 0; line < lines; ++line) copyLine(line, line);
    }

    std::uint8_t* target;
    const std::uint8_t* source;
    int targetPitch;
    int sourcePitch;
    int width;
    int lines;  // of the source
    bool isLuma;
};

class PlaneByPlane : public Deinterlacer {
public:
    void deinterlace(const TargetPlanes& target, const SourcePlanes& source,
                     const DeinterlaceParams& params) const final {
        forEachPlane({params.width, params.height}, [&](int i, FrameSize size) {
            write({target[i], source[i], params.dstPitch[i], params.srcPitch[i], size.width,
                   size.lines, i == kLumaPlane},
                  params.parity);
        });
        // Runs once a frame, after the last plane, and also for methods that average nothing; it
        // may be null.
        if (average.cleanup) average.cleanup();
    }

protected:
    virtual void write(const Plane& plane, int parity) const = 0;

    const CopyRoutine copy = chooseCopyRoutine();
    const LineAverage average = chooseLineAverage();
};

class WeaveDeinterlacer : public PlaneByPlane {
    bool halvesHeight() const override { return false; }
    std::optional<SourceView> pickedLines(const SourcePlanes& source,
                                          const DeinterlaceParams& params) const override {
        return SourceView{source, params.srcPitch};
    }
    void write(const Plane& plane, int) const override { plane.copyWhole(copy); }
};

class DiscardDeinterlacer : public PlaneByPlane {
    bool halvesHeight() const override { return true; }
    /// The kept field: every other line, from the one that `parity` names.
    std::optional<SourceView> pickedLines(const SourcePlanes& source,
                                          const DeinterlaceParams& params) const override {
        SourceView field;
        for (int i = 0; i < kPlanes; ++i) {
            field.planes[i] = source[i] + std::ptrdiff_t{params.parity} * params.srcPitch[i];
            field.pitches[i] = 2 * params.srcPitch[i];
        }
        return field;
    }
    void write(const Plane& plane, int parity) const override {
        for (int line = 0; line < plane.lines / 2; ++line) plane.copyLine(line, 2 * line + parity);
    }
};

class MeanDeinterlacer : public PlaneByPlane {
    bool halvesHeight() const override { return true; }
    void write(const Plane& plane, int) const override {
        for (int line = 0; line < plane.lines / 2; ++line) {
            average.kernel(plane.to(line), plane.from(2 * line), plane.from(2 * line + 1),
                           plane.width);
        }
    }
};

class BlendDeinterlacer : public PlaneByPlane {
    bool halvesHeight() const override { return false; }
    void write(const Plane& plane, int) const override {
        // Only luma is blended; the other planes keep their lines as they are.
        if (!plane.isLuma) return plane.copyWhole(copy);
        for (int line = 0; line < plane.lines; ++line) {
            // The last line has no line below it, and averaging it would read past the plane. Of 5
            // lines, 0 and 4 are copied, while 1, 2 and 3 are averaged with 2, 3 and 4.
            if (line == 0 || line == plane.lines - 1) {
                plane.copyLine(line, line);
            } else {
                average.kernel(plane.to(line), plane.from(line), plane.from(line + 1), plane.width);
            }
        }
    }
};

}  // namespace

// The default, for methods whose lines have to be computed.
std::optional<SourceView> Deinterlacer::pickedLines(const SourcePlanes&,
                                                    const DeinterlaceParams&) const {
    return std::nullopt;
}

std::unique_ptr<Deinterlacer> createDeinterlacer(DeinterlaceMode mode) {
    switch (mode) {
    case DEINT_WEAVE: return std::make_unique<WeaveDeinterlacer>();
    case DEINT_DISCARD: return std::make_unique<DiscardDeinterlacer>();
    case DEINT_MEAN: return std::make_unique<MeanDeinterlacer>();
    case DEINT_BLEND: return std::make_unique<BlendDeinterlacer>();
    }
    // Reached when the mode holds a number that is none of the enumerators, so a caller has to
    // expect null.
    return nullptr;
}

}  // namespace ombrix
