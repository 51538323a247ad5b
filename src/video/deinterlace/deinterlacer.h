#pragma once

#include <memory>
#include <optional>

#include "pipeline/core/planes.h"
#include "video/deinterlace/deinterlace_mode.h"

namespace ombrix {

struct DeinterlaceParams {
    Pitches srcPitch{};
    Pitches dstPitch{};
    int height = 0;  // visible luma lines of the source
    int width = 0;
    int parity = 0;  // the field that is kept

    bool operator==(const DeinterlaceParams&) const = default;
};

/// Planes to be read, with their pitches.
struct SourceView {
    SourcePlanes planes;
    Pitches pitches;
};

/// Writes one 4:2:0 frame into an output's planes, whose chroma planes have half its luma lines,
/// rounded down. It keeps nothing between frames.
class Deinterlacer {
public:
    virtual ~Deinterlacer() = default;

    virtual void deinterlace(const TargetPlanes& target, const SourcePlanes& source,
                             const DeinterlaceParams& params) const = 0;

    /// Whether the target has half the source's lines.
    virtual bool halvesHeight() const = 0;

    /// Where it only picks whole lines of the source, the frame that it would write, seen in the
    /// source itself, so that whoever reads that frame once more need not copy it first. None
    /// where it computes its lines.
    virtual std::optional<SourceView> pickedLines(const SourcePlanes& source,
                                                  const DeinterlaceParams& params) const;
};

/// Null for a value that is no mode.
std::unique_ptr<Deinterlacer> createDeinterlacer(DeinterlaceMode mode);

}  // namespace ombrix
