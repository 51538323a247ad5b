/*
 * Takes the codec's output: the codec asks for or announces an allocator, takes samples from it,
 * and delivers them to the callback through Receive(). Memory set on the pin reaches the codec
 * only through an allocator that NotifyAllocator() has recognised as ours.
 */
#include "pipeline/dshow/output_pin.h"

#include "pipeline/dshow/enumerators.h"

namespace ombrix::dshow {

HRESULT DS_OutputMemPin::QueryInterface(const GUID& iid, void** out) {
    return out ? Member::QueryInterface(iid, out) : E_INVALIDARG;
}

HRESULT DS_OutputMemPin::GetAllocator(IMemAllocator** out) {
    return answer(out, make<DS_MemAllocator>());
}

HRESULT DS_OutputMemPin::NotifyAllocator(IMemAllocator* notified, BOOL) {
    // The allocator that the codec leaves may still point at lent memory, so that is taken back
    // before the reference goes.
    if (allocator && allocator.get() != notified) allocator->resetPointer();
    allocator = DS_MemAllocator::recognise(notified);
    return S_OK;
}

HRESULT DS_OutputMemPin::Receive(IMediaSample* sample) {
    if (!sample) return E_INVALIDARG;
    return callback ? callback(*sample) : S_FALSE;
}

// Stops at the first answer other than S_OK and returns it. If the second of three samples gives
// S_FALSE, processed is 1 and the result S_FALSE.
HRESULT DS_OutputMemPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    HRESULT result = S_OK;
    LONG received = 0;
    while (received < count && (result = Receive(samples[received])) == S_OK) ++received;
    if (processed) *processed = received;
    return result;
}

void DS_OutputPin::setPointer(std::span<std::uint8_t> memory) {
    // Without an allocator of ours nothing is lent, and the codec writes to memory of its own
    // choice.
    if (memPin.allocator) memPin.allocator->setPointer(memory);
}

void DS_OutputPin::resetPointer() {
    if (memPin.allocator) memPin.allocator->resetPointer();
}

HRESULT DS_OutputPin::QueryInterface(const GUID& iid, void** out) {
    return out ? Object::QueryInterface(iid, out) : E_INVALIDARG;
}

HRESULT DS_OutputPin::ReceiveConnection(IPin* pin, const AM_MEDIA_TYPE*) {
    connected = pin;
    return S_OK;
}

HRESULT DS_OutputPin::ConnectionMediaType(AM_MEDIA_TYPE* out) {
    return out ? DS_CopyMediaType(out, type.get()) : E_INVALIDARG;
}

HRESULT DS_OutputPin::EnumMediaTypes(IEnumMediaTypes** out) {
    return answer(out, make<DS_EnumMediaTypes>(*type.get()));
}

}  // namespace ombrix::dshow
