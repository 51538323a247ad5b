#pragma once

#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pipeline/dshow/host_object.h"
#include "pipeline/dshow/media_type.h"

namespace ombrix::dshow {

class DS_MemAllocator;

/// A sample with a block of its own, which can be pointed at other memory in its place.
/// Its last release hands it back to the allocator.
class DS_MediaSample final : public Object<IMediaSample> {
public:
    DS_MediaSample(DS_MemAllocator& allocator, LONG blockBytes);

    /// No memory stands for the own block.
    void setPointer(std::span<std::uint8_t> memory) { outside = memory; }
    void resetPointer() { outside = {}; }

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT GetPointer(std::uint8_t** out) override;

    /// Never more than the memory that the sample lies in.
    LONG GetSize() override;
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT IsSyncPoint() override { return syncPoint ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL flag) override { return answer(&syncPoint, flag); }
    HRESULT IsPreroll() override { return preroll ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL flag) override { return answer(&preroll, flag); }
    LONG GetActualDataLength() override { return length; }
    HRESULT SetActualDataLength(LONG bytes) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* newType) override;
    HRESULT SetDiscontinuity(BOOL flag) override { return answer(&discontinuity, flag); }
    HRESULT GetMediaTime(std::int64_t* start, std::int64_t* stop) override;
    HRESULT SetMediaTime(std::int64_t* start, std::int64_t* stop) override;

    /// The flag itself, so a new sample answers S_FALSE and codecs carry on from the one before.
    HRESULT IsDiscontinuity() override { return discontinuity; }

private:
    friend class DS_MemAllocator;

    IUnknown* partFor(const GUID& iid) override { return iid == IID_IMediaSample ? this : nullptr; }
    void lastReleased() override;

    DS_MemAllocator* allocator;  // null when it was decommitted while the sample was in use
    LONG blockBytes;
    std::vector<std::uint8_t> block;
    std::span<std::uint8_t> outside;
    LONG length = 0;
    BOOL preroll = false;
    BOOL syncPoint = false;
    BOOL discontinuity = true;
    REFERENCE_TIME startTime = 0;
    REFERENCE_TIME stopTime = 0;
    std::optional<MediaType> type;
};

/// Hands out samples between Commit and Decommit, and can point the next one at other memory.
class DS_MemAllocator final : public Object<IMemAllocator> {
public:
    /// The allocator as one of ours, or none when it is a codec's.
    static Ptr<DS_MemAllocator> recognise(IMemAllocator* allocator);

    /// The next sample that is taken lies in `memory` until it comes back, unless the memory is
    /// smaller than the buffers that were promised: that sample keeps its own block.
    void setPointer(std::span<std::uint8_t> memory) { nextPointer = memory; }

    /// No sample lies outside any more, nor will the next.
    void resetPointer();

    /// None when no sample is free.
    Ptr<DS_MediaSample> takeSample();

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* out) override { return answer(out, properties); }
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** out, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

private:
    using Samples = std::list<std::unique_ptr<DS_MediaSample>>;

    ~DS_MemAllocator() override { Decommit(); }
    IUnknown* partFor(const GUID& iid) override;
    bool hasSamples() const { return !freeList.empty() || !usedList.empty(); }

    ALLOCATOR_PROPERTIES properties{1, 65536, 1, 0};
    Samples freeList;
    Samples usedList;
    std::span<std::uint8_t> nextPointer;
};

}  // namespace ombrix::dshow
