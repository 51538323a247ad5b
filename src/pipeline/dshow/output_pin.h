#pragma once

#include <functional>

#include "pipeline/dshow/allocator.h"

namespace ombrix::dshow {

using SampleCallback = std::function<HRESULT(IMediaSample&)>;

/// Offers the codec an allocator and hands each sample that it delivers to the callback.
class DS_OutputMemPin final : public Member<IMemInputPin> {
public:
    DS_OutputMemPin(IPin& pin, SampleCallback callback)
        : Member(pin), callback(std::move(callback)) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT GetAllocator(IMemAllocator** out) override;
    HRESULT NotifyAllocator(IMemAllocator* notified, BOOL readOnly) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;

    /// The one that the codec has settled on; none unless it is one of ours.
    Ptr<DS_MemAllocator> allocator;

private:
    IUnknown* partFor(const GUID& iid) override { return iid == IID_IMemInputPin ? this : nullptr; }

    const SampleCallback callback;
};

/// The pin that the codec's output is connected to.
class DS_OutputPin final : public Object<IPin> {
public:
    DS_OutputPin(const AM_MEDIA_TYPE& type, SampleCallback callback)
        : memPin(*this, std::move(callback)), type(type) {}

    void setFormat(const AM_MEDIA_TYPE& newType) { type = newType; }

    /// The next sample that the codec takes lies in `memory`, if it takes it from our allocator.
    void setPointer(std::span<std::uint8_t> memory);

    /// Takes that memory away from the codec again.
    void resetPointer();

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT ReceiveConnection(IPin* pin, const AM_MEDIA_TYPE*) override;
    HRESULT Disconnect() override { return S_FALSE; }
    HRESULT ConnectedTo(IPin** out) override { return answer(out, Ptr<IPin>::share(connected)); }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    HRESULT QueryDirection(PIN_DIRECTION* out) override { return answer(out, PINDIR_INPUT); }
    HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    IUnknown* partFor(const GUID& iid) override {
        return iid == IID_IMemInputPin ? &memPin : nullptr;
    }

    DS_OutputMemPin memPin;
    MediaType type;
    IPin* connected = nullptr;  // not owned: it owns this pin
};

}  // namespace ombrix::dshow
