#include "video/output/output.h"

#include <cstring>

namespace ombrix {

Output::Output(const OutputOptions& options)
    : ppenabled(options.ppenabled), postProcessor(options.ppmode) {}

bool Output::open(int frameWidth, int frameHeight, std::uint32_t frameFourcc, SDL_Surface* window) {
    width = std::max(frameWidth & ~1, 2);
    height = frameHeight;
    fourcc = frameFourcc;
    screen = window;
    halfHeight = deinterlacer->halvesHeight();
    return openSurface();
}

void Output::setDeinterlacer(DeinterlaceMode mode) {
    if (auto chosen = createDeinterlacer(mode)) deinterlacer = std::move(chosen);
}

bool Output::update(const FramePlanes* frame) {
    if (screen && deinterlacer->halvesHeight() != halfHeight) {
        close();
        open(width, height, fourcc, screen);  // a failure leaves nothing to lock
    }
    const auto target = lock();
    if (!target) return false;
    // The smallest surface is 2 x 2, which a sliver of a picture cannot fill.
    if (frame && frame->width >= width && frame->height >= lines() << halfHeight) {
        write(*target, *frame);
    } else {
        paintBlack(*target);
    }
    unlock();
    return true;
}

void Output::paintBlack(const Target& target) const {
    for (int i = 0; i <= kLumaPlane; ++i) {
        const bool isChroma = i != kLumaPlane;
        for (int line = 0; line < lines() >> isChroma; ++line) {
            std::memset(target.planes[i] + line * target.pitches[i], isChroma ? 128 : 0,
                        width >> isChroma);
        }
    }
}

void Output::write(const Target& target, const FramePlanes& frame) {
    const bool vFirst = fourcc == SDL_YV12_OVERLAY;
    const SourcePlanes source = {frame.planes[vFirst ? 2 : 1], frame.planes[vFirst ? 1 : 2],
                                 frame.planes[0]};
    const DeinterlaceParams params{.srcPitch = {frame.pitch / 2, frame.pitch / 2, frame.pitch},
                                   .dstPitch = target.pitches,
                                   .height = lines() << halfHeight,
                                   .width = width};
    if (ppenabled && postProcessor.write(*deinterlacer, target.planes, source, params)) return;
    deinterlacer->deinterlace(target.planes, source, params);
}

}  // namespace ombrix
