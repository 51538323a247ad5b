/*
 * Loads a codec's filter from a DLL, connects it between a source pin and an output pin of ours,
 * and pushes samples through it. Create() runs the stages in order, each relying on the members
 * that the one before has set. The first connection uses the codec's own input allocator;
 * reconnect() puts one of ours in its place, and takeInputSample() gives none until then. After
 * Start(), decode() passes a sample in, and what the codec delivers reaches OnSample(), which
 * fills the SampleResult that the creator shares. Stop() drops the allocator, so another run takes
 * reconnect() and Start() again.
 */
#include "pipeline/dshow/filter.h"

#include <algorithm>
#include <span>

#include "pipeline/core/log.h"
#include "pipeline/dshow/source_filter.h"

namespace ombrix::dshow {
namespace {

constexpr ULONG kMaxPins = 256;

}  // namespace

// The first stage that fails skips the rest, and its text is logged with the last HRESULT. A
// module that does not open shows r=0x0, as no call has set lastResult yet. The destructor then
// runs on a half-built filter, which is why Stop() and disconnect() test for null.
std::unique_ptr<DS_Filter> DS_Filter::Create(const std::string& codecFile, const GUID& classId,
                                             const AM_MEDIA_TYPE& inputType,
                                             const AM_MEDIA_TYPE& outputType,
                                             SampleResult& result) {
    std::unique_ptr<DS_Filter> filter(new DS_Filter(inputType, outputType));
    const char* reason = filter->load(codecFile, classId);
    if (!reason) reason = filter->findPins();
    if (!reason) reason = filter->connectInput();
    if (!reason) reason = filter->connectOutput(result);
    if (!reason) return filter;

    logLine("libdshow: Warning: DS_Filter() %s.  (DLL=%.200s, r=0x%x)", reason, codecFile.c_str(),
            filter->lastResult);
    return nullptr;
}

// Stops first, because DirectShow pins refuse to disconnect while their filter runs.
DS_Filter::~DS_Filter() {
    Stop();
    disconnect();
}

const char* DS_Filter::load(const std::string& codecFile, const GUID& classId) {
    module = platform::Module(codecFile);
    if (!module) return "could not open DirectShow DLL";
    const auto getClassObject = module.function<GetClassObject>("DllGetClassObject");
    if (!getClassObject) return "illegal or corrupt DirectShow DLL";

    Ptr<IClassFactory> factory;
    lastResult = factory.receive(
        [&](void** out) { return getClassObject(classId, IID_IClassFactory, out); });
    if (!factory) return "no such class object";

    Ptr<IUnknown> object;
    lastResult = object.receive(
        [&](void** out) { return factory->CreateInstance(nullptr, IID_IUnknown, out); });
    factory.reset();
    if (!object) return "class factory failure";

    lastResult = codec.query(*object, IID_IBaseFilter);
    return codec ? nullptr : "object does not provide IBaseFilter interface";
}

const char* DS_Filter::findPins() {
    Ptr<IEnumPins> enumerator;
    lastResult = codec->EnumPins(enumerator.put());
    if (FAILED(lastResult) || !enumerator) return "could not enumerate pins";

    IPin* pins[kMaxPins];
    ULONG count = 0;
    enumerator->Reset();
    // With fewer than 256 pins the usual answer is S_FALSE, so the loop goes by the count alone.
    lastResult = enumerator->Next(kMaxPins, pins, &count);
    for (IPin* const enumerated : std::span(pins, std::min(count, kMaxPins))) {
        // Next() hands over a reference with each pin. Adopting it releases the pins that are not
        // kept at the end of their turn.
        const auto pin = Ptr<IPin>::adopt(enumerated);
        // Neither direction, so a pin that fails to answer is passed over.
        auto direction = static_cast<PIN_DIRECTION>(-1);
        pin->QueryDirection(&direction);
        if (direction == PINDIR_INPUT && !codecInput) codecInput = pin;
        if (direction == PINDIR_OUTPUT && !codecOutput) codecOutput = pin;
    }
    if (!codecInput) return "could not find input pin";
    return codecOutput ? nullptr : "could not find output pin";
}

const char* DS_Filter::connectInput() {
    lastResult = codecMemInput.query(*codecInput, IID_IMemInputPin);
    if (!codecMemInput) return "could not get IMemInputPin interface";

    lastResult = codecInput->QueryAccept(&inputType);
    // S_FALSE also means a refusal here, and FAILED() would let it through.
    if (lastResult != S_OK) return "source format is not accepted";

    // The temporary references to both filters end with this statement; the pin alone then keeps
    // the chain alive.
    sourcePin = make<DS_SourceFilter>(inputType, *make<DS_PeerFilter>())->getPin();
    lastResult = codecInput->ReceiveConnection(sourcePin.get(), &inputType);
    if (FAILED(lastResult)) return "could not connect to input pin";

    lastResult = codecMemInput->GetAllocator(allocator.put());
    if (FAILED(lastResult) || !allocator) return "error getting IMemAllocator interface";
    announceAllocator(inputType.lSampleSize);
    return nullptr;
}

const char* DS_Filter::connectOutput(SampleResult& result) {
    // std::ref makes the callback write to the caller's result instead of a copy bound into it.
    outputPin = make<DS_OutputPin>(outputType, std::bind_front(OnSample, std::ref(result)));
    if (!acceptsOutputType()) return nullptr;  // another type is offered later
    lastResult = codecOutput->ReceiveConnection(outputPin.get(), &outputType);
    return FAILED(lastResult) ? "could not connect to output pin" : nullptr;
}

bool DS_Filter::reconnect() {
    // Set again only after both connections stand, so a failure halfway leaves takeInputSample()
    // without samples.
    reconnected = false;
    disconnect();
    // The pin keeps its own copy of the type, so a change to outputType reaches the codec's
    // queries to the pin only through this call.
    outputPin->setFormat(outputType);
    if (const HRESULT result = codecInput->ReceiveConnection(sourcePin.get(), &inputType);
        FAILED(result)) {
        logLine("libdshow: Error reconnecting input pin 0x%x", result);
        return false;
    }

    releaseAllocator();
    allocator = make<DS_MemAllocator>();
    announceAllocator(outputType.lSampleSize);

    if (const HRESULT result = codecOutput->ReceiveConnection(outputPin.get(), &outputType);
        FAILED(result)) {
        logLine("libdshow: Error reconnecting output pin 0x%x", result);
        return false;
    }
    reconnected = true;
    return true;
}

void DS_Filter::disconnect() {
    if (codecInput) codecInput->Disconnect();
    if (codecOutput) codecOutput->Disconnect();
}

// Asks for one buffer with an alignment of 1 and no prefix, then names the allocator to the
// codec's input pin; false says that the samples are not read-only.
void DS_Filter::announceAllocator(ULONG sampleBytes) {
    ALLOCATOR_PROPERTIES request{1, static_cast<LONG>(sampleBytes), 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    allocator->SetProperties(&request, &actual);
    codecMemInput->NotifyAllocator(allocator.get(), false);
}

void DS_Filter::releaseAllocator() {
    // The codec may hold a reference too, so dropping ours would not by itself end the handing out
    // of samples.
    if (allocator) allocator->Decommit();
    allocator.reset();
}

void DS_Filter::Start() {
    if (!allocator) return;
    allocator->Commit();
    codec->Run(0);
}

void DS_Filter::Stop() {
    // An allocator is present only after load() has set the codec, so this test also covers a
    // failed Create() and a second Stop().
    if (allocator) codec->Stop();
    releaseAllocator();
}

Ptr<DS_MediaSample> DS_Filter::takeInputSample() {
    const auto ours = DS_MemAllocator::recognise(allocator.get());
    return reconnected && ours ? ours->takeSample() : nullptr;
}

HRESULT DS_Filter::decode(IMediaSample& sample, std::span<std::uint8_t> image) {
    // Has to precede Receive(), during which the codec may take its output sample. The image is
    // withdrawn afterwards whatever the result, since it is lent for this call only.
    outputPin->setPointer(image);
    const HRESULT result = codecMemInput->Receive(&sample);
    outputPin->resetPointer();
    return result;
}

HRESULT DS_Filter::OnSample(SampleResult& result, IMediaSample& sample) {
    std::uint8_t* data = nullptr;
    sample.GetPointer(&data);
    // A picture in other memory is noted but not copied, and S_OK lets the codec carry on.
    if (!data || data != result.image) {
        result.elsewhere = true;
        return S_OK;
    }
    const LONG length = sample.GetActualDataLength();
    REFERENCE_TIME start = 0;
    sample.GetTime(&start, nullptr);
    // A length of 0 is taken as not filled in, and the size of the buffer serves: length 0 with a
    // size of 460800 gives 460800.
    result.length = length != 0 ? length : sample.GetSize();
    result.time = static_cast<std::uint32_t>(start);
    return S_OK;
}

}  // namespace ombrix::dshow
