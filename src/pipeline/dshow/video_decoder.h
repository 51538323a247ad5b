#pragma once

#include <span>

#include "pipeline/core/stream_time.h"
#include "pipeline/dshow/filter.h"

namespace ombrix::dshow {

struct DS_DecodeRequest {
    std::span<const std::uint8_t> data;  // one compressed frame
    std::span<std::uint8_t> image;       // for the picture; without one the frame is preroll
    StreamTime time = kNoTime;           // in: the frame's; out: that of the last picture
};

/// Decodes video with a DirectShow codec, which reads and writes the caller's memory in place.
class DS_VideoDecoder {
public:
    /// None, with log lines, when the codec cannot be set up.
    static std::unique_ptr<DS_VideoDecoder> Create(const std::string& codecFile,
                                                   const GUID& classId,
                                                   const BITMAPINFOHEADER& inputHeader);
    DS_VideoDecoder(const DS_VideoDecoder&) = delete;
    ~DS_VideoDecoder();

    /// Reconnects the codec for top-down pictures, of the width and height of `size` if given.
    /// False when it refuses the format, which leaves the one before, or fails to reconnect.
    bool SetOutputFormat(int bitsPerPixel, DWORD fourcc, const BITMAPINFOHEADER* size = nullptr);

    /// After a Stop, only SetOutputFormat makes it ready to start again.
    void Start();
    void Stop();

    /// The length of the picture that now fills the image, or 0 when none came out.
    /// -1 when the codec has no output connection, or the image is too small for its format.
    int DecodeInternal(bool syncPoint, DS_DecodeRequest& request);

    /// The codec has delivered since it was last connected, but never a whole picture in the image.
    bool ignoresImages() const { return missedImage && !filledImage; }

private:
    explicit DS_VideoDecoder(const BITMAPINFOHEADER& inputHeader);

    void preferTopDown();
    void probeFormats();
    void describeOutput(const BITMAPINFOHEADER& header);

    MPEG2VIDEOINFO inputInfo;
    VIDEOINFOHEADER outputInfo;
    AM_MEDIA_TYPE inputType;  // these two refer to the infos
    AM_MEDIA_TYPE outputType;
    BITMAPINFOHEADER outputHeader;      // being set up
    BITMAPINFOHEADER acceptedHeader{};  // the last that the codec took
    unsigned capabilities = 0;
    bool started = false;
    bool filledImage = false;
    bool missedImage = false;
    SampleResult dsSampleResult;
    std::unique_ptr<DS_Filter> filter;
};

}  // namespace ombrix::dshow
