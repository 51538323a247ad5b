/*
 * Declares the COM interfaces, their ids and the plain records that both sides of the module
 * boundary must lay out alike. A caller reaches a method by its position in the virtual table, so
 * the order and signatures of the methods are part of the contract, even for those that nobody
 * overrides. In DirectShow's usual course a class factory makes a filter, the filter enumerates
 * its pins, and an input pin agrees on a media type and an allocator. Samples from that allocator
 * then carry the data to the pin.
 */
#pragma once

#include "platform/com/media_type.h"

/// The interfaces between the player and a codec module. The methods of pins, filters and
/// enumerators answer E_NOTIMPL until an object overrides them.
namespace ombrix::com {

// These ids differ only in their first field: 0x56A86895 gives
// {56A86895-0AD4-11CE-B03A-0020AF0BA770}, the id of IBaseFilter.
constexpr GUID directShowIid(std::uint32_t first) {
    return {first, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}

inline constexpr GUID IID_IClassFactory{1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IEnumPins = directShowIid(0x56A86892);
inline constexpr GUID IID_IBaseFilter = directShowIid(0x56A86895);
inline constexpr GUID IID_IMediaSample = directShowIid(0x56A8689A);
inline constexpr GUID IID_IMemAllocator = directShowIid(0x56A8689C);
inline constexpr GUID IID_IMemInputPin = directShowIid(0x56A8689D);
inline constexpr GUID IID_IEnumMediaTypes{
    0x89C31040, 0x846B, 0x11CE, {0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

struct IBaseFilter;
struct IPin;

// Only ever passed by address.
struct IFilterGraph;
struct IReferenceClock;
struct FILTER_INFO;

// The fixed underlying type keeps the value at four bytes, both behind a pointer and inside
// PIN_INFO.
enum PIN_DIRECTION : std::int32_t { PINDIR_INPUT, PINDIR_OUTPUT };

struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    // 16-bit characters stored in place, 256 bytes in all; wchar_t has four bytes on Linux and
    // would change the layout.
    char16_t achName[128];
};

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};

/// The type of the function that a module exports as "DllGetClassObject".
using GetClassObject = HRESULT(const GUID& classId, const GUID& iid, void** out);

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL) { return E_NOTIMPL; }
};

// Both enumerators take their table layout from here, so a slot added or moved changes both. Next
// fills an array of up to `count` pointers and by COM's rule answers S_FALSE when it has fewer.
template <typename Item>
struct IEnum : IUnknown {
    virtual HRESULT Next(ULONG count, Item** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG) { return E_NOTIMPL; }
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnum**) { return E_NOTIMPL; }
};

using IEnumPins = IEnum<IPin>;
using IEnumMediaTypes = IEnum<AM_MEDIA_TYPE>;

// An unsupported method still has to hold its slot: without Disconnect in this list, a call to
// ConnectedTo would run a module's Disconnect.
struct IPin : IUnknown {
    virtual HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) { return E_NOTIMPL; }
    virtual HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) { return E_NOTIMPL; }
    virtual HRESULT Disconnect() { return E_NOTIMPL; }
    virtual HRESULT ConnectedTo(IPin**) { return E_NOTIMPL; }
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE*) { return E_NOTIMPL; }
    virtual HRESULT QueryPinInfo(PIN_INFO*) { return E_NOTIMPL; }
    virtual HRESULT QueryDirection(PIN_DIRECTION*) { return E_NOTIMPL; }
    virtual HRESULT QueryId(char16_t**) { return E_NOTIMPL; }
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE*) { return E_NOTIMPL; }
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes**) { return E_NOTIMPL; }
    virtual HRESULT QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
    virtual HRESULT EndOfStream() { return E_NOTIMPL; }
    virtual HRESULT BeginFlush() { return E_NOTIMPL; }
    virtual HRESULT EndFlush() { return E_NOTIMPL; }
    virtual HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return E_NOTIMPL; }
};

/// With the slots of IPersist and IMediaFilter, from which it derives.
struct IBaseFilter : IUnknown {
    virtual HRESULT GetClassID(GUID*) { return E_NOTIMPL; }
    virtual HRESULT Stop() { return E_NOTIMPL; }
    virtual HRESULT Pause() { return E_NOTIMPL; }
    virtual HRESULT Run(REFERENCE_TIME) { return E_NOTIMPL; }
    virtual HRESULT GetState(DWORD, std::int32_t*) { return E_NOTIMPL; }
    virtual HRESULT SetSyncSource(IReferenceClock*) { return E_NOTIMPL; }
    virtual HRESULT GetSyncSource(IReferenceClock**) { return E_NOTIMPL; }
    virtual HRESULT EnumPins(IEnumPins** out) = 0;
    virtual HRESULT FindPin(const char16_t*, IPin**) { return E_NOTIMPL; }
    virtual HRESULT QueryFilterInfo(FILTER_INFO*) { return E_NOTIMPL; }
    virtual HRESULT JoinFilterGraph(IFilterGraph*, const char16_t*) { return E_NOTIMPL; }
    virtual HRESULT QueryVendorInfo(char16_t**) { return E_NOTIMPL; }
};

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(std::uint8_t** out) = 0;
    virtual LONG GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
    // By DirectShow's rule the flags are answered with S_OK for yes and S_FALSE for no. Both count
    // as success, so compare with S_OK instead of testing for failure.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL flag) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL flag) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG bytes) = 0;
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** out) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL flag) = 0;
    virtual HRESULT GetMediaTime(std::int64_t* start, std::int64_t* stop) = 0;
    virtual HRESULT SetMediaTime(std::int64_t* start, std::int64_t* stop) = 0;
};

// Properties are set before Commit, and GetBuffer yields samples only between Commit and Decommit.
// `actual` tells what was granted, which may differ from the request.
struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* out) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    virtual HRESULT GetBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                              DWORD flags) = 0;
    virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** out) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }
    // A pin that needs the sample after this call has returned must hold a reference of its own.
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample**, LONG, LONG*) { return E_NOTIMPL; }
    virtual HRESULT ReceiveCanBlock() { return E_NOTIMPL; }
};

}  // namespace ombrix::com
