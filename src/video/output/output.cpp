/*
 * Brings pictures into a surface that the subclass makes, locks and shows. Opening records the
 * size, the format and whether the deinterlacer halves the height; each update first reopens the
 * surface if it no longer suits, then locks it, draws the picture or paints black, and unlocks it.
 */
#include "video/output/output.h"

#include <cstring>

#include "video/output/overlay_plan.h"

namespace ombrix {

Output::Output(const OutputOptions& options)
    : postProcessor(options.ppmode), ppenabled(options.ppenabled) {}

bool Output::open(int frameWidth, int frameHeight, std::uint32_t frameFourcc, SDL_Surface* window,
                  const SDL_Rect& shownIn) {
    // Rounded down to even, but at least 2: 721 becomes 720, and 1 becomes 2. The height is kept
    // as given, and lines() rounds it.
    width = std::max(frameWidth & ~1, 2);
    this->shownIn = shownIn;
    height = frameHeight;
    fourcc = frameFourcc;
    screen = window;
    halfHeight = deinterlacer->halvesHeight();
    return openSurface();
}

void Output::setDeinterlacer(DeinterlaceMode wanted) {
    if (auto chosen = createDeinterlacer(wanted)) deinterlacer = std::move(chosen);
}

bool Output::update(const FramePlanes* frame) {
    if (screen && (deinterlacer->halvesHeight() != halfHeight || !surfaceFits())) {
        close();
        open(width, height, fourcc, screen, shownIn);  // a failure leaves nothing to lock
    }
    const auto target = lock();
    if (!target) return false;
    // The smallest surface is 2 x 2, which a sliver of a picture cannot fill.
    if (frame && frame->width >= width && frame->height >= lines() << halfHeight) {
        draw(*target, sourceFor(*target, *frame));
    } else {
        paintBlack(*target);
    }
    unlock();
    return true;
}

void paintBlack(const TargetPlanes& planes, const Pitches& pitches, int width, int lines) {
    forEachPlane({width, lines}, [&](int i, FrameSize size) {
        for (int line = 0; line < size.lines; ++line) {
            // Luma 0 with chroma at its midpoint, 128, has no colour. Going line by line leaves
            // the padding between width and pitch alone.
            std::memset(planes[i] + std::ptrdiff_t{line} * pitches[i], i == kLumaPlane ? 0 : 128,
                        size.width);
        }
    });
}

void Output::paintBlack(const Target& target) const {
    ombrix::paintBlack(target.planes, target.pitches, target.width ? target.width : width,
                       target.lines ? target.lines : lines());
}

Output::Source Output::sourceFor(const Target& target, const FramePlanes& frame) const {
    const BlockOrder order = fourcc == SDL_YV12_OVERLAY ? BlockOrder::Yvu : BlockOrder::Yuv;
    return {.planes = fromBlockOrder(frame.planes, order),
            .params = {.srcPitch = pitchesForLuma(frame.pitch),
                       .dstPitch = target.pitches,
                       .height = lines() << halfHeight,
                       .width = width}};
}

void Output::draw(const Target& target, const Source& frame) {
    // When the post-processor declines by returning false, the frame is still deinterlaced the
    // plain way.
    if (ppenabled && postProcessable({width, lines()}) &&
        postProcessor.write(*deinterlacer, target.planes, frame.planes, frame.params)) {
        return;
    }
    deinterlacer->deinterlace(target.planes, frame.planes, frame.params);
}

}  // namespace ombrix
