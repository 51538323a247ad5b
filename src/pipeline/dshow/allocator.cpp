/*
 * Lends a fixed pool of media samples to codecs. SetProperties fixes count and size, Commit makes
 * the samples, and each then moves between the free and the used list: takeSample lends it, and
 * its last release brings it back through ReleaseBuffer. A sample can point at outside memory
 * instead of its own block while it is lent. Decommit empties both lists and leaves samples still
 * held to delete themselves.
 */
#include "pipeline/dshow/allocator.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace ombrix::dshow {
namespace {

// Spare room behind each block, which GetSize doesn't report.
constexpr std::size_t kBlockPaddingBytes = 1024;

// A codec that asks for buffers of two bytes is given more.
constexpr LONG kTokenBufferBytes = 2;
constexpr LONG kGrantedForTokenBytes = 10240;

/// Our own identifier, which no allocator of a codec answers.
constexpr GUID kIidHostAllocator{
    0x6F1B52C4, 0x93D7, 0x4E0A, {0xA6, 0x58, 0x2C, 0x7E, 0xD1, 0x40, 0xB9, 0x35}};

}  // namespace

DS_MediaSample::DS_MediaSample(DS_MemAllocator& allocator, LONG blockBytes)
    : Object(0),
      allocator(&allocator),
      blockBytes(blockBytes),
      block(blockBytes + kBlockPaddingBytes) {}

// The allocator pointer tells who owns the sample: while it is set, a list does and the sample
// goes back to it; Decommit clears it, and then nobody else is left to delete the sample.
void DS_MediaSample::lastReleased() {
    if (allocator) {
        allocator->ReleaseBuffer(this);
    } else {
        delete this;
    }
}

HRESULT DS_MediaSample::QueryInterface(const GUID& iid, void** out) {
    return out ? Object::QueryInterface(iid, out) : E_INVALIDARG;
}

HRESULT DS_MediaSample::GetPointer(std::uint8_t** out) {
    return answer(out, outside.data() ? outside.data() : block.data());
}

LONG DS_MediaSample::GetSize() {
    if (!outside.data()) return blockBytes;
    // Capped before the cast, as a size_t can exceed what a LONG holds.
    const auto room = static_cast<LONG>(std::min<std::size_t>(outside.size(), LONG_MAX));
    // With a block of 10240 and outside memory of 20000 bytes, a length of 0 gives 10240, 3000
    // gives 3000 and 30000 gives 20000.
    return std::min(length != 0 ? length : blockBytes, room);
}

HRESULT DS_MediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (start) *start = startTime;
    if (stop) *stop = stopTime;
    return S_OK;
}

HRESULT DS_MediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (start) startTime = *start;
    if (stop) stopTime = *stop;
    return S_OK;
}

// Media times share the fields of the stream times, so setting either pair changes both.
HRESULT DS_MediaSample::GetMediaTime(std::int64_t* start, std::int64_t* stop) {
    return GetTime(start, stop);
}

HRESULT DS_MediaSample::SetMediaTime(std::int64_t* start, std::int64_t* stop) {
    return SetTime(start, stop);
}

HRESULT DS_MediaSample::SetActualDataLength(LONG bytes) {
    // The block only grows; a shorter length leaves its size alone.
    if (bytes > blockBytes) {
        block.resize(bytes + kBlockPaddingBytes);
        blockBytes = bytes;
    }
    length = bytes;
    return S_OK;
}

HRESULT DS_MediaSample::GetMediaType(AM_MEDIA_TYPE** out) {
    if (!out) return E_INVALIDARG;
    *out = type ? DS_CreateMediaType(type->get()) : nullptr;
    return type ? S_OK : S_FALSE;
}

HRESULT DS_MediaSample::SetMediaType(AM_MEDIA_TYPE* newType) {
    if (!newType) return E_INVALIDARG;
    type.emplace(*newType);
    return S_OK;
}

Ptr<DS_MemAllocator> DS_MemAllocator::recognise(IMemAllocator* allocator) {
    Ptr<DS_MemAllocator> ours;
    // The query succeeds only for an object that knows the private identifier, so a foreign
    // allocator, like a null one, gives a null pointer.
    if (allocator) ours.query(*allocator, kIidHostAllocator);
    return ours;
}

IUnknown* DS_MemAllocator::partFor(const GUID& iid) {
    return iid == IID_IMemAllocator || iid == kIidHostAllocator ? this : nullptr;
}

HRESULT DS_MemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                       ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_INVALIDARG;
    // Existing samples were made with the old size, so the properties can't change until Decommit
    // has removed them.
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || hasSamples()) return E_FAIL;
    properties = *request;
    if (properties.cbBuffer == kTokenBufferBytes) properties.cbBuffer = kGrantedForTokenBytes;
    return answer(actual, properties);
}

HRESULT DS_MemAllocator::Commit() {
    if (hasSamples()) return E_INVALIDARG;
    try {
        for (LONG made = 0; made < properties.cBuffers; ++made) {
            freeList.push_back(std::make_unique<DS_MediaSample>(*this, properties.cbBuffer));
        }
    } catch (const std::bad_alloc&) {
        // All or nothing: a pool made only in part is dropped.
        freeList.clear();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT DS_MemAllocator::Decommit() {
    // Has to come before the used list is emptied, since it walks that list to take the outside
    // memory back.
    resetPointer();
    // A sample that is still held ends with its last release.
    for (auto& sample : usedList) sample.release()->allocator = nullptr;
    usedList.clear();
    freeList.clear();
    return S_OK;
}

void DS_MemAllocator::resetPointer() {
    nextPointer = {};
    for (const auto& sample : usedList) sample->resetPointer();
}

Ptr<DS_MediaSample> DS_MemAllocator::takeSample() {
    if (freeList.empty()) return nullptr;
    DS_MediaSample* const sample = freeList.front().get();
    // Works on a copy, because resetPointer clears nextPointer. It also takes outside memory from
    // samples still in use, so one sample at most has it. Memory smaller than a buffer is dropped
    // and the sample uses its own block.
    if (const auto memory = nextPointer; memory.data()) {
        resetPointer();
        if (std::cmp_greater_equal(memory.size(), properties.cbBuffer)) sample->setPointer(memory);
    }
    // Splicing moves the list node itself, so the sample stays where it is and nothing is
    // allocated.
    usedList.splice(usedList.end(), freeList, freeList.begin());
    return Ptr<DS_MediaSample>::share(sample);
}

HRESULT DS_MemAllocator::GetBuffer(IMediaSample** out, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
    // Never waits for a sample to come back: an empty free list fails at once.
    return freeList.empty() ? E_FAIL : answer(out, takeSample());
}

HRESULT DS_MemAllocator::ReleaseBuffer(IMediaSample* sample) {
    const auto used = std::ranges::find(usedList, sample, &Samples::value_type::get);
    // Refuses a sample that isn't lent out, such as one already returned.
    if (used == usedList.end()) return E_FAIL;
    (*used)->resetPointer();
    // Put at the front, so the sample returned last is lent next.
    freeList.splice(freeList.begin(), usedList, used);
    return S_OK;
}

}  // namespace ombrix::dshow
