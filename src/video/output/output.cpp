#include "video/output/output.h"

#include <cstring>

namespace ombrix {

Output::Output(const OutputOptions& options)
    : ppenabled(options.ppenabled), postProcessor(options.ppmode) {}

bool Output::open(int frameWidth, int frameHeight, std::uint32_t frameFourcc, SDL_Surface* window,
                  const SDL_Rect& shownIn) {
    width = std::max(frameWidth & ~1, 2);
    this->shownIn = shownIn;
    height = frameHeight;
    fourcc = frameFourcc;
    screen = window;
    halfHeight = deinterlacer->halvesHeight();
    return openSurface();
}

void Output::setDeinterlacer(DeinterlaceMode wanted) {
    if (auto chosen = createDeinterlacer(wanted)) {
        deinterlacer = std::move(chosen);
        mode = wanted;
    }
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
        writeFrame(*target, *frame);
    } else {
        paintBlack(*target);
    }
    unlock();
    return true;
}

void paintBlack(const TargetPlanes& planes, const Pitches& pitches, int width, int lines) {
    for (int i = 0; i <= kLumaPlane; ++i) {
        const bool isChroma = i != kLumaPlane;
        for (int line = 0; line < lines >> isChroma; ++line) {
            std::memset(planes[i] + std::ptrdiff_t{line} * pitches[i], isChroma ? 128 : 0,
                        width >> isChroma);
        }
    }
}

void Output::paintBlack(const Target& target) const {
    ombrix::paintBlack(target.planes, target.pitches, target.width ? target.width : width,
                       target.lines ? target.lines : lines());
}

void Output::writeFrame(const Target& target, const FramePlanes& frame) {
    const bool vFirst = fourcc == SDL_YV12_OVERLAY;
    write(target,
          {.planes = {frame.planes[vFirst ? 2 : 1], frame.planes[vFirst ? 1 : 2], frame.planes[0]},
           .params = {.srcPitch = {frame.pitch / 2, frame.pitch / 2, frame.pitch},
                      .dstPitch = target.pitches,
                      .height = lines() << halfHeight,
                      .width = width}});
}

void Output::write(const Target& target, const Source& frame) {
    if (ppenabled &&
        postProcessor.write(*deinterlacer, target.planes, frame.planes, frame.params)) {
        return;
    }
    deinterlacer->deinterlace(target.planes, frame.planes, frame.params);
}

}  // namespace ombrix
