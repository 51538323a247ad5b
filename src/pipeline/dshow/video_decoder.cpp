/*
 * Decodes compressed pictures through a DirectShow filter into memory of the caller. Create()
 * finds out which picture formats the codec accepts; SetOutputFormat() then settles one and
 * reconnects the filter, without which DecodeInternal() gets no input sample. The filter refers to
 * the two media types here, and these point at the format records beside them, so editing a header
 * changes what the codec is offered next. Results return through dsSampleResult, which the filter
 * fills while it decodes. After Stop(), a successful SetOutputFormat() has to come before the next
 * Start().
 */
#include "pipeline/dshow/video_decoder.h"

#include <algorithm>

#include "pipeline/core/log.h"

namespace ombrix::dshow {
namespace {

constexpr DWORD kUncompressedRgb = 0;
constexpr WORD kRgbBits = 24;

// A picture format to offer the codec, and the bit that records its consent in capabilities.
struct Probe {
    DWORD fourcc;
    WORD bitsPerPixel;
    unsigned capability;
};

constexpr Probe kProbes[] = {
    {makeFourcc("YUY2"), 16, 0x01}, {makeFourcc("IYUV"), 12, 0x04}, {makeFourcc("UYVY"), 16, 0x08},
    {makeFourcc("YV12"), 12, 0x02}, {makeFourcc("YVYU"), 16, 0x10}, {makeFourcc("I420"), 12, 0x20},
    {makeFourcc("YVU9"), 9, 0x40},
};

/// The header of pictures of the same size in another format.
BITMAPINFOHEADER inFormat(BITMAPINFOHEADER header, int bitsPerPixel, DWORD compression) {
    // The product is taken in 64 bits and its sign dropped later, as a top-down picture has a
    // negative height. For 640 x -480 at 12 bits, -307200 pixels give 307200 * 12 / 8 = 460800
    // bytes.
    const std::int64_t pixels = std::int64_t{header.biWidth} * header.biHeight;
    header.biSize = sizeof header;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = compression;
    header.biSizeImage = static_cast<DWORD>(std::abs(pixels) * bitsPerPixel / 8);
    return header;
}

VIDEOINFOHEADER videoInfoFor(const BITMAPINFOHEADER& header) {
    const RECT whole{0, 0, header.biWidth, header.biHeight};
    return {.rcSource = whole, .rcTarget = whole, .bmiHeader = header};
}

MPEG2VIDEOINFO DS_BuildMpeg2VideoFormat(const VIDEOINFOHEADER& video) {
    MPEG2VIDEOINFO info{};
    info.hdr.rcSource = video.rcSource;
    info.hdr.rcTarget = video.rcTarget;
    info.hdr.dwPictAspectRatioX = video.bmiHeader.biWidth;
    info.hdr.dwPictAspectRatioY = video.bmiHeader.biHeight;
    info.hdr.bmiHeader = video.bmiHeader;
    // Only the plain header was copied, so the size must not count data that may have followed it
    // at the source.
    info.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    return info;
}

}  // namespace

// Both types point into this object, so it has to stay at one address; Create() keeps it on the
// heap.
DS_VideoDecoder::DS_VideoDecoder(const BITMAPINFOHEADER& inputHeader)
    : inputInfo(DS_BuildMpeg2VideoFormat(videoInfoFor(inputHeader))),
      outputInfo(videoInfoFor(inputHeader)),
      inputType{.majortype = MEDIATYPE_Video,
                .subtype = guidOfFourcc(inputHeader.biCompression),
                .bTemporalCompression = true,
                .formattype = FORMAT_MPEG2Video,
                .cbFormat = offsetof(MPEG2VIDEOINFO, dwSequenceHeader),
                .pbFormat = reinterpret_cast<std::uint8_t*>(&inputInfo)},
      outputType{.majortype = MEDIATYPE_Video,
                 .subtype = MEDIASUBTYPE_YV12,
                 .bFixedSizeSamples = true,
                 .formattype = FORMAT_VideoInfo,
                 .cbFormat = sizeof outputInfo,
                 .pbFormat = reinterpret_cast<std::uint8_t*>(&outputInfo)},
      outputHeader(inFormat(inputHeader, kRgbBits, kUncompressedRgb)) {
    describeOutput(inFormat(inputHeader, kRgbBits, makeFourcc("YV12")));
}

std::unique_ptr<DS_VideoDecoder> DS_VideoDecoder::Create(const std::string& codecFile,
                                                         const GUID& classId,
                                                         const BITMAPINFOHEADER& inputHeader) {
    std::unique_ptr<DS_VideoDecoder> decoder(new DS_VideoDecoder(inputHeader));
    decoder->filter = DS_Filter::Create(codecFile, classId, decoder->inputType, decoder->outputType,
                                        decoder->dsSampleResult);
    if (!decoder->filter) {
        logLine("libdshow: Failed to create DirectShow filter");
        return nullptr;
    }
    // Goes before the probes, which offer their formats with the height that is chosen here.
    decoder->preferTopDown();
    decoder->probeFormats();
    logLine("libdshow: Successfully opened %s", codecFile.c_str());
    return decoder;
}

DS_VideoDecoder::~DS_VideoDecoder() {
    if (!filter) return;
    // Released before the members are destroyed, since the filter still refers to the types and
    // the result while it shuts down.
    filter.reset();
    logLine("libdshow: Destroyed filter");
}

void DS_VideoDecoder::preferTopDown() {
    LONG& height = outputInfo.bmiHeader.biHeight;
    // A negative height means that the top row comes first. 480 is offered as -480, and a refusal
    // turns it back to 480. The reference edits the header that outputType points at, so the query
    // sees the change.
    height = -height;
    if (!filter->acceptsOutputType()) height = -height;
    outputHeader.biHeight = height;
    acceptedHeader = outputHeader;
}

void DS_VideoDecoder::probeFormats() {
    for (const auto& [fourcc, bitsPerPixel, capability] : kProbes) {
        outputInfo.bmiHeader.biBitCount = bitsPerPixel;
        outputInfo.bmiHeader.biCompression = fourcc;
        outputType.subtype = guidOfFourcc(fourcc);
        if (filter->acceptsOutputType()) capabilities |= capability;
    }
    // The loop leaves the last probe in the header, so the accepted RGB header and its subtype are
    // put back.
    describeOutput(acceptedHeader);
    outputType.subtype = MEDIASUBTYPE_RGB24;
}

void DS_VideoDecoder::describeOutput(const BITMAPINFOHEADER& header) {
    outputInfo.bmiHeader = header;
    // Also the smallest image that DecodeInternal() takes and the length that a full picture must
    // reach.
    outputType.lSampleSize = header.biSizeImage;
}

bool DS_VideoDecoder::SetOutputFormat(int bitsPerPixel, DWORD fourcc,
                                      const BITMAPINFOHEADER* size) {
    if (size) outputHeader.biWidth = size->biWidth;
    // Asks for top-down pictures whatever the sign of the height that was given.
    outputHeader.biHeight = -std::abs((size ? *size : outputHeader).biHeight);
    outputHeader = inFormat(outputHeader, bitsPerPixel, fourcc);
    outputType.subtype = guidOfFourcc(fourcc);
    describeOutput(outputHeader);

    const Probe* const probe = std::ranges::find(kProbes, fourcc, &Probe::fourcc);
    // A format outside the table was not probed and goes straight to the codec. With capabilities
    // 0x05, YV12 (0x02) is refused here without another query, as 0x05 & 0x02 is 0.
    const bool refusedAtProbe = probe != std::end(kProbes) && !(capabilities & probe->capability);
    if (refusedAtProbe || !filter->acceptsOutputType()) {
        describeOutput(acceptedHeader);
        return false;
    }
    acceptedHeader = outputHeader;
    // Both flags speak of the current format, so a new one starts them afresh.
    filledImage = missedImage = false;

    // Read before Stop() clears it. The pins can be connected anew only while the filter is
    // stopped, and a failed reconnect leaves it so.
    const bool restart = started;
    if (restart) Stop();
    if (!filter->reconnect()) return false;
    if (restart) Start();
    return true;
}

void DS_VideoDecoder::Start() {
    filter->Start();
    started = true;
}

void DS_VideoDecoder::Stop() {
    filter->Stop();
    started = false;
}

// Returns -1 when there is no input sample or the image is too small, 0 when no full picture
// landed in the image, and otherwise the length in bytes. An empty image marks a preroll picture,
// which the codec decodes but which is not kept.
int DS_VideoDecoder::DecodeInternal(bool syncPoint, DS_DecodeRequest& request) {
    const bool preroll = request.image.empty();
    const auto sample = filter->takeInputSample();
    if (!sample || (!preroll && request.image.size() < outputType.lSampleSize)) return -1;

    REFERENCE_TIME start = request.time;
    sample->SetActualDataLength(static_cast<LONG>(request.data.size()));
    // Lends the request's data without a copy, so it has to be taken back after decode(), before
    // the caller reuses it.
    sample->setPointer({const_cast<std::uint8_t*>(request.data.data()), request.data.size()});
    sample->SetSyncPoint(syncPoint);
    sample->SetPreroll(preroll);
    sample->SetTime(&start, nullptr);
    const auto image = preroll ? std::span<std::uint8_t>() : request.image;
    // Clears the length and the flag but keeps the time, so a call that fills no image reports the
    // time of the last picture that did.
    dsSampleResult = {.image = image.data(), .time = dsSampleResult.time};

    const HRESULT result = filter->decode(*sample, image);
    sample->resetPointer();
    request.time = dsSampleResult.time;
    if (FAILED(result)) {
        logLine("libdshow: DS_VideoDecoder::DecodeInternal() error putting data into input pin %x",
                result);
        return 0;
    }

    // The length is signed and the sample size is not, hence std::cmp_less. With a size of 460800,
    // length 0 and a sample elsewhere set missedImage; length 0 and no sample at all leave both
    // flags alone, as the codec may just be holding the picture back.
    if (std::cmp_less(dsSampleResult.length, outputType.lSampleSize)) {
        missedImage |= !preroll && (dsSampleResult.elsewhere || dsSampleResult.length != 0);
        return 0;
    }
    filledImage = true;
    return dsSampleResult.length;
}

}  // namespace ombrix::dshow
