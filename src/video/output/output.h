#pragma once

#include <SDL.h>

#include <atomic>
#include <optional>
#include <string>

#include "video/deinterlace/deinterlacer.h"
#include "video/output/output_mode.h"
#include "video/output/post_processor.h"

namespace ombrix {

/// The visible part of a decoded picture.
struct FramePlanes {
    BlockPlanes planes;  // in the order of the format that the output was opened for
    int height = 0;
    int pitch = 0;  // of the luma plane; the chroma planes have half
    int width = 0;
};

inline bool operator==(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

struct OutputOptions {
    std::string ppmode;
    const std::atomic<bool>& ppenabled;  // read at every frame
};

/// A way of putting frames on the screen. Only the renderer thread opens, updates, displays,
/// closes and deletes it, and it is closed before its window is made anew.
class Output {
public:
    virtual ~Output() = default;

    /// Makes the surface for frames of that size and format ("IYUV" or "YV12", which gives the
    /// order of their planes), to be shown in `shownIn` when that is known. It must be closed.
    bool open(int frameWidth, int frameHeight, std::uint32_t frameFourcc, SDL_Surface* window,
              const SDL_Rect& shownIn = {});

    /// Deinterlaces a frame of the opened size into the surface, or paints it black without one.
    /// False when the surface cannot be written.
    bool update(const FramePlanes* frame);

    /// Shows the surface scaled into a rectangle of the window, which is never empty.
    virtual bool display(const SDL_Rect& rect) = 0;

    /// Does nothing when it is closed.
    virtual void close() = 0;

    /// Takes effect at the next update. A value that is no mode changes nothing.
    void setDeinterlacer(DeinterlaceMode mode);

protected:
    /// The surface's U, V and luma planes.
    struct Target {
        TargetPlanes planes;
        Pitches pitches;
        int width = 0;  // where the surface has another size than the frames
        int lines = 0;
    };

    /// A frame's planes in the target's order of colours, and how to deinterlace them.
    struct Source {
        SourcePlanes planes;
        DeinterlaceParams params;
    };

    static constexpr int kTextureAlignment = 64;  // of both sides, where the surface is textures

    explicit Output(const OutputOptions& options);

    /// Makes a surface of `width` by lines() on `screen`.
    virtual bool openSurface() = 0;
    virtual std::optional<Target> lock() = 0;
    virtual void unlock() = 0;

    /// Puts a frame into the locked target: deinterlaced, and post-processed when the viewer asks
    /// for that.
    virtual void draw(const Target& target, const Source& frame);

    /// False when the surface made at the last open no longer suits the frames; the next update
    /// then makes it anew. Asked before each frame is written, where the output may bring what it
    /// knows up to date.
    virtual bool surfaceFits() { return true; }

    bool postProcessing() const { return ppenabled; }
    const Deinterlacer& currentDeinterlacer() const { return *deinterlacer; }

    /// Even, like the width: a chroma sample belongs to two lines and two columns.
    int lines() const { return std::max(height >> halfHeight & ~1, 2); }

    int width = 0;
    SDL_Surface* screen = nullptr;
    SDL_Rect shownIn{};  // where it is shown, empty when not known
    PostProcessor postProcessor;

private:
    void paintBlack(const Target& target) const;
    /// The frame's planes as the target orders its colours, and how to deinterlace them into it.
    Source sourceFor(const Target& target, const FramePlanes& frame) const;

    int height = 0;
    std::uint32_t fourcc = 0;
    bool halfHeight = false;
    std::unique_ptr<Deinterlacer> deinterlacer = createDeinterlacer(DEINT_WEAVE);
    const std::atomic<bool>& ppenabled;
};

/// Paints the planes of a frame of `width` by `lines` (plane order) black.
void paintBlack(const TargetPlanes& planes, const Pitches& pitches, int width, int lines);

/// The back-end for a mode.
std::unique_ptr<Output> createOutput(OutputMode mode, const OutputOptions& options);

}  // namespace ombrix
