// An H.264 codec module for the tests: libavcodec behind a filter with an input and an output pin.
// It is as strict with its host as a codec may be, and commits the fault that the environment
// variable TEST_CODEC_FAULT names.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "pipeline/dshow/host_object.h"

namespace ombrix::dshow {
namespace {

constexpr GUID kClassId{
    0x09571A4B, 0xF1FE, 0x4C60, {0x97, 0x60, 0xDE, 0x6D, 0x31, 0x0C, 0x7C, 0x31}};
constexpr GUID kHeadOfGraph{
    0xAAE7E4E2, 0x6388, 0x11D1, {0x8D, 0x93, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2}};

// Asked anew on each call, so a test can change the fault while a filter is alive. Without the
// variable no fault applies.
bool fault(std::string_view name) {
    const char* const wanted = std::getenv("TEST_CODEC_FAULT");
    return wanted && wanted == name;
}

/// Walks against the stream, from an output pin through the inputs of its filter.
Ptr<IBaseFilter> headOfGraph(IPin& output) {
    PIN_INFO info{};
    // A pin that is no output ends the walk with null, which makes the input connection fail.
    if (output.QueryPinInfo(&info) != S_OK || info.dir != PINDIR_OUTPUT) return nullptr;
    // QueryPinInfo hands over a reference to the filter, so it is adopted here; sharing would add
    // a second one that nobody releases.
    const auto filter = Ptr<IBaseFilter>::adopt(info.pFilter);
    Ptr<IEnumPins> pins;
    filter->EnumPins(pins.put());
    for (Ptr<IPin> pin, upstream; pins->Next(1, pin.put(), nullptr) == S_OK;) {
        // The first pin with a peer decides the way, and a filter without a connected pin is the
        // head.
        if (pin->ConnectedTo(upstream.put()) == S_OK) return headOfGraph(*upstream);
    }
    return filter;
}

/// An allocator that the host did not make. It borrows its samples, if it has any.
class OwnAllocator final : public Object<IMemAllocator> {
public:
    explicit OwnAllocator(Ptr<IMemAllocator> lender = nullptr) : lender(std::move(lender)) {}

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        // Without a lender neither a size nor a sample is to be had, though Commit succeeds. With
        // one the samples work and just the allocator's identity is wrong, which the host has to
        // notice.
        return lender ? lender->SetProperties(request, actual) : E_FAIL;
    }
    HRESULT GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT Commit() override { return lender ? lender->Commit() : S_OK; }
    HRESULT Decommit() override { return lender ? lender->Decommit() : S_OK; }
    HRESULT GetBuffer(IMediaSample** out, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override {
        return lender ? lender->GetBuffer(out, nullptr, nullptr, 0) : E_FAIL;
    }
    HRESULT ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

private:
    const Ptr<IMemAllocator> lender;
};

class Pin : public Member<IPin> {
public:
    Pin(IUnknown& filter, PIN_DIRECTION direction, const bool& running)
        : Member(filter), direction(direction), running(running) {}

    HRESULT QueryDirection(PIN_DIRECTION* out) override { return answer(out, direction); }

    HRESULT ReceiveConnection(IPin* pin, const AM_MEDIA_TYPE* type) override {
        // A running filter, a pin that is already connected and a type that is not accepted are
        // refused before the count below.
        if (running || peer || QueryAccept(type) != S_OK) return E_INVALIDARG;
        const std::string side = direction == PINDIR_INPUT ? "input" : "output";
        // The number goes up on each attempt that gets here, whatever fault is set, and a failed
        // one counts too.
        if (fault(side + " connection " + std::to_string(++connections))) return E_FAIL;
        if (!connect(*pin, *type)) return E_INVALIDARG;
        // Stored last, so a failed attempt leaves the pin free for the next.
        peer = Ptr<IPin>::share(pin);
        return S_OK;
    }

    HRESULT Disconnect() override {
        // The host has to stop the filter before it can connect for another size.
        if (running) return E_FAIL;
        peer.reset();
        return S_OK;
    }

private:
    virtual bool connect(IPin& pin, const AM_MEDIA_TYPE& type) = 0;

    const PIN_DIRECTION direction;
    const bool& running;
    Ptr<IPin> peer;
    int connections = 0;
};

class OutputPin final : public Pin {
public:
    OutputPin(IUnknown& filter, const bool& running) : Pin(filter, PINDIR_OUTPUT, running) {}

    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override {
        // 88 bytes are a VIDEOINFOHEADER: 48 and a BITMAPINFOHEADER of 40. The length is checked
        // before the cast that reads the header.
        if (type->formattype != FORMAT_VideoInfo || type->cbFormat != 88) return S_FALSE;
        const BITMAPINFOHEADER& header = headerOf(*type);
        if (fault("no YV12") || (fault("no small pictures") && header.biWidth < 320) ||
            (fault("only 12 bits") && header.biBitCount != 12)) {
            return S_FALSE;
        }
        const bool yv12 =
            type->subtype == MEDIASUBTYPE_YV12 && header.biCompression == makeFourcc("YV12");
        return yv12 ? S_OK : S_FALSE;
    }

    /// A picture of another size than the connection's is dropped.
    HRESULT deliver(const AVFrame& frame) {
        // The connection has to state its height as negative, for lines from top to bottom: -288
        // takes a frame of 288.
        if (frame.width != width || frame.height != -height || frame.format != AV_PIX_FMT_YUV420P) {
            return S_OK;
        }
        Ptr<IMediaSample> sample;
        if (FAILED(allocator->GetBuffer(sample.put(), nullptr, nullptr, 0))) return E_FAIL;
        std::uint8_t* to = nullptr;
        sample->GetPointer(&to);
        // Writes to all that the sample claims, 64 KiB more than the picture, so the host must not
        // have placed it in a buffer that just fits the picture.
        if (fault("asks for more")) std::fill_n(to, sample->GetSize(), 0);
        const std::uint8_t* const begin = to;
        // YV12 has V before U. The shift halves lines and columns for both, and going by linesize
        // skips the padding at the end of each line.
        for (const int plane : {0, 2, 1}) {
            const int shift = plane != 0;
            for (int line = 0; line < frame.height >> shift; ++line) {
                to = std::copy_n(frame.data[plane] + line * frame.linesize[plane], width >> shift,
                                 to);
            }
            if (fault("luma only")) break;
        }
        REFERENCE_TIME start = frame.pts;
        sample->SetTime(&start, nullptr);
        sample->SetActualDataLength(static_cast<LONG>(to - begin));
        return receiver->Receive(sample.get());
    }

    Ptr<IMemAllocator> allocator;

private:
    static const BITMAPINFOHEADER& headerOf(const AM_MEDIA_TYPE& type) {
        return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    }

    // It goes by the pin's own word on the type, which must be the one that was offered.
    bool connect(IPin& pin, const AM_MEDIA_TYPE& offered) override {
        AM_MEDIA_TYPE type{};
        if (pin.ConnectionMediaType(&type) != S_OK) return false;
        // Copied out before the block that holds it is freed; the caller of ConnectionMediaType
        // owns that block.
        const BITMAPINFOHEADER header = headerOf(type);
        CoTaskMemFree(type.pbFormat);
        width = header.biWidth;
        height = header.biHeight;
        // For 176x144 at 12 bits this is 25344 / 8 * 12 = 38016, which both sizes in the type have
        // to equal.
        const LONG bytes = width * std::abs(height) / 8 * header.biBitCount;
        if (std::cmp_not_equal(bytes, offered.lSampleSize) ||
            std::cmp_not_equal(bytes, header.biSizeImage) ||
            receiver.query(pin, IID_IMemInputPin) != S_OK) {
            return false;
        }
        receiver->GetAllocator(allocator.put());
        if (fault("own allocator")) allocator = make<OwnAllocator>(allocator);
        const LONG spareBytes = fault("asks for more") ? 64 * 1024 : 0;
        ALLOCATOR_PROPERTIES request{1, bytes + spareBytes, 1, 0}, actual{};
        // The host's allocator takes no new properties while it has samples, and Stop does not
        // decommit it, so the host has to do that between two connections.
        return allocator->SetProperties(&request, &actual) == S_OK &&
               receiver->NotifyAllocator(allocator.get(), false) == S_OK;
    }

    Ptr<IMemInputPin> receiver;
    LONG width = 0;
    LONG height = 0;
};

/// The memory input, which does the decoding.
class Intake final : public Member<IMemInputPin> {
public:
    Intake(IUnknown& filter, OutputPin& output, const bool& running)
        : Member(filter), output(output), running(running) {
        av_log_set_level(AV_LOG_QUIET);
        // Frames keep their coded size, as the connection has it: for 1080 lines a frame of 1088.
        context->apply_cropping = 0;
        avcodec_open2(context, nullptr, nullptr);
    }

    ~Intake() override {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    void flush() { avcodec_flush_buffers(context); }

    HRESULT GetAllocator(IMemAllocator** out) override {
        // This one has no lender and yields no samples, so the host has to bring its own allocator
        // for the input.
        return fault("no allocator") ? E_FAIL : answer(out, make<OwnAllocator>());
    }

    HRESULT NotifyAllocator(IMemAllocator* notified, BOOL) override {
        allocator = Ptr<IMemAllocator>::share(notified);
        return S_OK;
    }

    HRESULT Receive(IMediaSample* sample) override {
        if (!running || fault("receive fails")) return E_FAIL;
        std::uint8_t* data = nullptr;
        sample->GetPointer(&data);
        // The packet gets a copy, because libavcodec wants padding behind the data, which
        // av_new_packet provides. That call also resets the fields, so the time is set after it.
        av_packet_unref(packet);
        av_new_packet(packet, sample->GetActualDataLength());
        std::copy_n(data, packet->size, packet->data);
        sample->GetTime(&packet->pts, nullptr);
        avcodec_send_packet(context, packet);

        HRESULT result = S_OK;
        // A packet can yield no frame or several, because of reordering. A failed delivery ends
        // the loop and becomes the host's result.
        while (result == S_OK && avcodec_receive_frame(context, frame) >= 0) {
            result = output.deliver(*frame);
            if (fault("delivers twice")) {
                // The repeat has a time of its own, so equal times do not give it away; the
                // outcome of its delivery is ignored.
                frame->pts += 7;
                output.deliver(*frame);
            }
        }
        return result;
    }

private:
    OutputPin& output;
    const bool& running;
    Ptr<IMemAllocator> allocator;
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
};

class InputPin final : public Pin {
public:
    InputPin(IUnknown& filter, Intake& intake, const bool& running)
        : Pin(filter, PINDIR_INPUT, running), intake(intake) {}

    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override {
        if (fault("no AVC1") || type->majortype != MEDIATYPE_Video ||
            type->subtype != guidOfFourcc(makeFourcc("AVC1")) ||
            type->formattype != FORMAT_MPEG2Video || type->cbFormat != 132) {
            return S_FALSE;
        }
        const auto& info = reinterpret_cast<const MPEG2VIDEOINFO*>(type->pbFormat)->hdr;
        // The host states 1920x1088 whatever the stream holds, and the real size comes with the
        // output format.
        return info.dwPictAspectRatioX == 1920 && info.bmiHeader.biHeight == 1088 ? S_OK : S_FALSE;
    }

private:
    IUnknown* partFor(const GUID& iid) override {
        return iid == IID_IMemInputPin && !fault("no memory input") ? &intake : nullptr;
    }

    bool connect(IPin& pin, const AM_MEDIA_TYPE&) override {
        // The far end has to belong to a graph whose first filter answers to this interface.
        const auto head = headOfGraph(pin);
        return head && Ptr<IUnknown>().query(*head, kHeadOfGraph) == S_OK;
    }

    Intake& intake;
};

/// A further pin, behind the working ones, which takes no connection.
class SparePin final : public Object<IPin> {
public:
    explicit SparePin(PIN_DIRECTION direction) : direction(direction) {}
    HRESULT QueryDirection(PIN_DIRECTION* out) override { return answer(out, direction); }

private:
    const PIN_DIRECTION direction;
};

class PinList final : public Object<IEnumPins> {
public:
    HRESULT Reset() override { return answer(&position, 0); }

    HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override {
        for (*fetched = 0; *fetched < count && position < pins.size(); ++*fetched) {
            answer(out++, pins[position++]);
        }
        return *fetched == count ? S_OK : S_FALSE;
    }

    std::vector<Ptr<IPin>> pins;

private:
    // Past the end until Reset is called, so a host that leaves out Reset finds no pins.
    std::size_t position = SIZE_MAX;
};

class Filter final : public Object<IBaseFilter> {
public:
    HRESULT EnumPins(IEnumPins** out) override {
        if (fault("no enumerator")) return E_FAIL;
        const auto list = make<PinList>();
        // The input has to come first, because "no output pin" keeps the first entry alone. The
        // spare pins catch a host that takes the last one of a direction.
        list->pins = {Ptr<IPin>::share(&input), Ptr<IPin>::share(&output),
                      make<SparePin>(PINDIR_OUTPUT), make<SparePin>(PINDIR_INPUT)};
        if (fault("no pins")) list->pins.clear();
        if (fault("no output pin")) list->pins.resize(1);
        return answer(out, list);
    }

    HRESULT Run(REFERENCE_TIME) override {
        running = output.allocator && output.allocator->Commit() == S_OK;
        return running ? S_OK : E_FAIL;
    }

    // It leaves the allocator committed, and its samples for the host to free.
    HRESULT Stop() override {
        running = false;
        // Discards the frames still held for reordering, so the last picture of a clip with
        // B-frames is not delivered.
        intake.flush();
        return S_OK;
    }

private:
    IUnknown* partFor(const GUID& iid) override {
        return iid == IID_IBaseFilter && !fault("no filter") ? this : nullptr;
    }

    // The order of these members counts: the pins and the intake refer to the ones above them,
    // which are thus made first and destroyed last.
    bool running = false;
    OutputPin output{*this, running};
    Intake intake{*this, output, running};
    InputPin input{*this, intake, running};
};

class Factory final : public Object<IClassFactory> {
    HRESULT CreateInstance(IUnknown*, const GUID& iid, void** out) override {
        // The filter lives on through the reference that QueryInterface gives out; if the
        // interface is refused, it goes with the temporary.
        return fault("no instance") ? E_OUTOFMEMORY : make<Filter>()->QueryInterface(iid, out);
    }

    IUnknown* partFor(const GUID& iid) override {
        return iid == IID_IClassFactory ? this : nullptr;
    }
};

}  // namespace

// Exported under its plain C name, by which a host looks it up in the module.
extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(const GUID& classId,
                                                                    const GUID& iid, void** out) {
    if (classId != kClassId || fault("no class object")) return E_FAIL;
    return make<Factory>()->QueryInterface(iid, out);
}

}  // namespace ombrix::dshow
