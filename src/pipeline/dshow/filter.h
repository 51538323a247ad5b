#pragma once

#include <memory>
#include <string>

#include "pipeline/dshow/output_pin.h"
#include "platform/module.h"

namespace ombrix::dshow {

/// What the codec delivered for one input sample.
struct SampleResult {
    const std::uint8_t* image = nullptr;  // where it was asked to write
    LONG length = 0;                      // of the sample that lay there
    std::uint32_t time = 0;               // the start of the last sample that did
    bool elsewhere = false;               // a sample lay in other memory
};

/// A codec's filter, loaded from its module and connected to our pins on both sides.
class DS_Filter {
public:
    /// None, with a log line, when the codec cannot be set up. The two types and the result must
    /// outlive the filter, which follows changes to them.
    static std::unique_ptr<DS_Filter> Create(const std::string& codecFile, const GUID& classId,
                                             const AM_MEDIA_TYPE& inputType,
                                             const AM_MEDIA_TYPE& outputType, SampleResult& result);
    ~DS_Filter();

    bool acceptsOutputType() { return codecOutput->QueryAccept(&outputType) == S_OK; }

    /// Connects both pins of the stopped filter anew, with an allocator of ours for its input.
    /// False, with a log line, when the codec refuses.
    bool reconnect();

    void Start();

    /// Gives up the allocator too, so only reconnect() makes it ready to start again.
    void Stop();

    /// None unless the last reconnect() has succeeded and the filter was started.
    Ptr<DS_MediaSample> takeInputSample();

    /// Gives the codec a sample and, for the time of this call, the image for its picture.
    HRESULT decode(IMediaSample& sample, std::span<std::uint8_t> image);

private:
    DS_Filter(const AM_MEDIA_TYPE& inputType, const AM_MEDIA_TYPE& outputType)
        : inputType(inputType), outputType(outputType) {}

    static HRESULT OnSample(SampleResult& result, IMediaSample& sample);

    // The stages of Create. Each gives the reason of its failure, or null.
    const char* load(const std::string& codecFile, const GUID& classId);
    const char* findPins();
    const char* connectInput();
    const char* connectOutput(SampleResult& result);

    void disconnect();
    void announceAllocator(ULONG sampleBytes);
    void releaseAllocator();

    const AM_MEDIA_TYPE& inputType;
    const AM_MEDIA_TYPE& outputType;
    HRESULT lastResult = S_OK;  // of the stages
    bool reconnected = false;

    // Released from the bottom up: the codec's objects, then ours, and its code last.
    platform::Module module;
    Ptr<IPin> sourcePin;  // holds the source filter, and that the peer filter
    Ptr<DS_OutputPin> outputPin;
    Ptr<IMemInputPin> codecMemInput;
    Ptr<IPin> codecInput;
    Ptr<IPin> codecOutput;
    Ptr<IBaseFilter> codec;
    Ptr<IMemAllocator> allocator;  // of the input connection
};

}  // namespace ombrix::dshow
