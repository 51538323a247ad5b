#pragma once

#include <array>
#include <cstdint>

namespace ombrix {

// The planes of a 4:2:0 frame, as every part of the video output hands them on. Plane order is U,
// V, then luma; each chroma plane has half the luma's columns and half its lines, rounded down,
// since a chroma sample belongs to two columns and two lines.

inline constexpr int kPlanes = 3;
inline constexpr int kLumaPlane = 2;

/// Written planes, and planes that are only read.
using TargetPlanes = std::array<std::uint8_t*, kPlanes>;
using SourcePlanes = std::array<const std::uint8_t*, kPlanes>;

/// Bytes from one line of each plane to the next.
using Pitches = std::array<int, kPlanes>;

/// The size of a frame in luma samples.
struct FrameSize {
    int width = 0;
    int lines = 0;

    bool operator==(const FrameSize&) const = default;
};

/// A part of a frame, in its columns and lines.
struct FrameArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int lines = 0;
};

/// How often a plane's sides are halved against the frame's: 0 for luma, 1 for chroma.
constexpr int chromaShift(int plane) {
    return plane == kLumaPlane ? 0 : 1;
}

/// The size of one plane of a frame of that size.
constexpr FrameSize planeSize(FrameSize frame, int plane) {
    return {frame.width >> chromaShift(plane), frame.lines >> chromaShift(plane)};
}

/// Calls `visit(plane, size of that plane)` for each plane of a frame, in plane order.
template <typename Visit>
constexpr void forEachPlane(FrameSize frame, Visit&& visit) {
    for (int plane = 0; plane < kPlanes; ++plane) visit(plane, planeSize(frame, plane));
}

/// The pitches of planes laid out like a picture's block, whose chroma lines have half the luma's.
constexpr Pitches pitchesForLuma(int lumaPitch) {
    return {lumaPitch / 2, lumaPitch / 2, lumaPitch};
}

/// The planes held by three buffers, one a plane in plane order, such as a frame of a writer's own.
template <typename Buffers>
TargetPlanes planesOf(Buffers& buffers) {
    return {buffers[0].data(), buffers[1].data(), buffers[2].data()};
}

/// The same planes, to be read.
constexpr SourcePlanes readOnly(const TargetPlanes& planes) {
    return {planes[0], planes[1], planes[2]};
}

// The foreign orders. YUV, luma first, is that of libswscale and libpostproc, and of an IYUV
// picture's planes; YVU is that of an SDL YV12 overlay and of a YV12 picture's planes.

/// Plane order to YUV order.
template <typename Planes>
constexpr Planes toYuvOrder(const Planes& planes) {
    return {planes[kLumaPlane], planes[0], planes[1]};
}

/// YUV order, of anything with three elements, to plane order.
template <typename Planes, typename Yuv>
constexpr Planes fromYuvOrder(const Yuv& yuv) {
    return {yuv[1], yuv[2], yuv[0]};
}

/// The plane, by plane order, that stands at `index` of YUV order.
constexpr int planeAtYuv(int index) {
    return toYuvOrder(std::array{0, 1, 2})[index];
}

/// YVU order, of anything with three elements, to plane order.
template <typename Planes, typename Yvu>
constexpr Planes fromYvuOrder(const Yvu& yvu) {
    return {yvu[2], yvu[1], yvu[0]};
}

/// The orders of a picture's block, as its decoder writes it: YUV for "IYUV" (also called I420),
/// as libavcodec and libmpeg2 write it, and YVU for "YV12", as the codec host writes it.
enum class BlockOrder { Yuv, Yvu };

/// The planes of a picture's block named by their place in it: luma, then the two chroma planes
/// in the block's order. Which of them is U, only `fromBlockOrder` says.
struct BlockPlanes {
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* firstChroma = nullptr;
    const std::uint8_t* secondChroma = nullptr;
};

/// A block's planes in plane order.
constexpr SourcePlanes fromBlockOrder(const BlockPlanes& block, BlockOrder order) {
    const SourcePlanes inBlock{block.luma, block.firstChroma, block.secondChroma};
    return order == BlockOrder::Yvu ? fromYvuOrder<SourcePlanes>(inBlock)
                                    : fromYuvOrder<SourcePlanes>(inBlock);
}

}  // namespace ombrix
